// The standalone app's JACK device on a JACK server of the test's own (the dummy back end): the
// device a first start takes, and what happens when the server goes away and comes back.

#include "JackServer.h"
#include "standalone/JackDevice.h"
#include "standalone/WrappedAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using standalone_testing::JackServer;

// The server is started at this rate, and the device opened on it again after a restart must
// report the same one.
constexpr int sampleRate = 48000;
const juce::String serverOutput = "system"; // the dummy back end's playback client

// Runs the message loop until the condition holds; false when it did not in time.
bool runUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    // The condition is tested before each 50 ms slice of the message loop, so one that already
    // holds costs no wait. Sleeping instead would hold back the messages and timers that may make
    // it true.
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < timeout;)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    // A last look, for a condition that came true during the slice in which the time ran out.
    return condition();
}

// Looks as a client would, through a device type made afresh for this call, so no list from an
// earlier scan can answer for a server that has gone. The false asks for output names, not inputs.
bool serverFound()
{
    const std::unique_ptr<juce::AudioIODeviceType> jack(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    jack->scanForDevices();
    return jack->getDeviceNames(false).contains(serverOutput);
}

class JackDeviceTest : public ::testing::Test
{
protected:
    JackDeviceTest()
    {
        // A server name no other copy of the test uses.
        setenv("JACK_DEFAULT_SERVER", ("orniva-device-test-" + std::to_string(getpid())).c_str(), 1);
    }

    // Starts the server and waits until a client finds it.
    std::unique_ptr<JackServer> startServer()
    {
        auto server = std::make_unique<JackServer>(std::getenv("HOME") + std::string("/jackd.log"), sampleRate);
        // Ends early when keepStarting gives up, so a server that failed for good does not cost
        // the whole two minutes. keepStarting is reached just when the scan found nothing, and may
        // itself start jackd again.
        runUntil([&server] { return serverFound() || !server->keepStarting(); }, 120s);
        EXPECT_TRUE(serverFound()) << "the JACK server runs; its log:\n" << server->log();
        return server;
    }

    // Both members exist before the constructor's body runs and last for the whole test, as the
    // fixture is made anew for each one. Destroyed in reverse order, the lock is let go before the
    // toolkit shuts down.
    const juce::ScopedJuceInitialiser_GUI gui;
    const standalone_testing::JackClientNamesLock namesLock;
};

juce::XmlElement jackSetup()
{
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", "JACK");
    setup.setAttribute("audioOutputDeviceName", serverOutput);
    return setup;
}

TEST_F(JackDeviceTest, FirstStartTakesTheRunningServerAndLeavesAChosenDevice)
{
    juce::XmlElement alsa("DEVICESETUP");
    alsa.setAttribute("deviceType", "ALSA");
    alsa.setAttribute("audioOutputDeviceName", "hw:1");
    struct Case
    {
        const char* what;
        bool serverRunning;
        const juce::XmlElement* saved;
        // Both left empty mean that the settings must hold no audio setup at all afterwards.
        juce::String type, output; // of the device in the settings after, if any
    };
    const Case cases[] = {
        { "first start, no server: the default (ALSA) as before", false, nullptr, {}, {} },
        { "first start, a server runs: its output", true, nullptr, "JACK", serverOutput },
        { "a device chosen before stays", true, &alsa, "ALSA", "hw:1" },
    };

    // Shared by the cases and started by the first that needs it, then left running for those
    // after. The case without a server must therefore stay ahead of the others.
    std::unique_ptr<JackServer> server;
    for (const auto& c : cases)
    {
        if (c.serverRunning && server == nullptr)
            server = startServer();
        juce::PropertySet settings;
        if (c.saved != nullptr)
            settings.setValue("audioSetup", c.saved);
        juce::AudioDeviceManager devices;
        orx::coverJackDevices(devices);
        orx::preferJackOnFirstStart(settings, devices);
        const auto device = settings.getXmlValue("audioSetup");
        // Checks presence and absence alike: with an empty type, a setup written to the settings
        // is a failure.
        EXPECT_EQ(device != nullptr, c.type.isNotEmpty()) << c.what;
        if (device != nullptr)
        {
            EXPECT_EQ(device->getStringAttribute("deviceType"), c.type) << c.what;
            EXPECT_EQ(device->getStringAttribute("audioOutputDeviceName"), c.output) << c.what;
        }
    }
}

juce::StringArray typeNames(juce::AudioDeviceManager& devices)
{
    juce::StringArray names;
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add(type->getTypeName());
    return names;
}

TEST_F(JackDeviceTest, TheCoverKeepsTheDeviceTypesTheToolkitOffers)
{
    juce::AudioDeviceManager plain, covered;
    orx::coverJackDevices(covered);
    // Whole lists are compared, so a type missing, added twice or moved to another place fails.
    EXPECT_EQ(typeNames(covered), typeNames(plain)) << "ALSA stays, for a start without a JACK server";
    EXPECT_TRUE(typeNames(covered).contains("JACK"));
}

// The settings window, when the user picks an output from its list: it asks for the output chosen
// with the rest of the setup as it is.
juce::String pickOutput(juce::AudioDeviceManager& devices, const juce::String& output)
{
    // Starts from the setup in use so that nothing but the output name changes. The result is the
    // toolkit's error text, empty when the device opened.
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = output;
    return devices.setAudioDeviceSetup(setup, true);
}

// The same in a settings window opened now: it looks for devices first.
juce::String chooseOutput(juce::AudioDeviceManager& devices, const juce::String& output)
{
    // Without this scan the list may date from before the server stopped or came back; pickOutput
    // alone is for trying just such an old list.
    devices.getCurrentDeviceTypeObject()->scanForDevices();
    return pickOutput(devices, output);
}

TEST_F(JackDeviceTest, AServerThatGoesIsNoticedAndItsOutputPlaysAgainOnceItIsBack)
{
    auto server = startServer();
    juce::AudioDeviceManager devices;
    orx::coverJackDevices(devices);
    const auto setup = jackSetup();
    // No inputs and two outputs. The false forbids falling back to a default device, so a JACK
    // output that cannot be opened shows as an error here.
    ASSERT_EQ(devices.initialise(0, 2, &setup, false), "");
    ASSERT_NE(devices.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE(devices.getCurrentAudioDevice()->isOpen());
    EXPECT_NE(dynamic_cast<orx::WrappedAudioDevice*>(devices.getCurrentAudioDevice()), nullptr)
        << "the first device opened is covered";

    int noticed = 0;
    const orx::JackServerWatch watch(devices, [&noticed] { ++noticed; });
    // Gives the watch half a second of message loop in which a false report would raise the count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    EXPECT_EQ(noticed, 0) << "a server that runs is not reported";

    ASSERT_TRUE(server->stop());
    EXPECT_TRUE(runUntil([&] { return noticed > 0; }, 30s)) << "the server's going is noticed";
    EXPECT_EQ(devices.getCurrentAudioDevice(), nullptr) << "the closed device is put aside";
    EXPECT_EQ(devices.getCurrentAudioDeviceType(), "JACK") << "JACK stays the choice";

    // The new server is up before the old object is destroyed. That is harmless to it, since the
    // old one was stopped above and its destructor finds no process left to end.
    server = startServer();
    EXPECT_EQ(chooseOutput(devices, serverOutput), "");
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isOpen()) << "choosing the output again opens it";
    EXPECT_EQ(device->getCurrentSampleRate(), sampleRate);
    // One loss gives one report: neither the time without a server nor the opening afterwards may
    // add another.
    EXPECT_EQ(noticed, 1);
}

// The toolkit's JACK devices, each counted when made and when deleted.
struct DeviceCount
{
    int made = 0;
    int deleted = 0;
};

// Counts through a reference, so the counts can still be read when the device is gone; they must
// outlive the device manager that owns the devices.
class CountedJackDevice : public orx::WrappedAudioDevice
{
public:
    CountedJackDevice(juce::AudioIODevice* jackDevice, DeviceCount& deviceCount)
        : WrappedAudioDevice(jackDevice), count(deviceCount)
    {
        ++count.made;
    }
    ~CountedJackDevice() override { ++count.deleted; }

private:
    DeviceCount& count;
};

class CountedJackDeviceType : public orx::WrappedAudioDeviceType
{
public:
    explicit CountedJackDeviceType(DeviceCount& deviceCount)
        : WrappedAudioDeviceType(std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK())),
          count(deviceCount)
    {
    }

private:
    // Puts the counting device in place of the plain wrapper, so the devices under test behave as
    // covered ones and are counted as well.
    orx::WrappedAudioDevice* wrap(juce::AudioIODevice* device) override { return new CountedJackDevice(device, count); }

    DeviceCount& count;
};

TEST_F(JackDeviceTest, OnlyADeviceThatWasOpenWhenItsServerWentIsKept)
{
    using Steps = std::function<void(juce::AudioDeviceManager&, std::unique_ptr<JackServer>&)>;
    struct Case
    {
        const char* what;
        Steps steps;
        // Whether one device object is still undeleted after its device manager has been
        // destroyed.
        bool kept;
    };
    const Case cases[] = {
        { "its output picked while the server is down, from a list made while it ran: never opened",
          [](juce::AudioDeviceManager& devices, std::unique_ptr<JackServer>& server) {
              // The list of outputs was made before this stop, so the name can still be picked.
              // Choosing with a new scan would lose it and no device would be tried.
              ASSERT_TRUE(server->stop());
              EXPECT_NE(pickOutput(devices, serverOutput), "") << "no server, no device";
          },
          false },
        { "open when its server went, then taken out",
          [](juce::AudioDeviceManager& devices, std::unique_ptr<JackServer>& server) {
              ASSERT_EQ(chooseOutput(devices, serverOutput), "");
              bool noticed = false;
              // Lives just for these steps, so it is gone before the manager it refers to.
              const orx::JackServerWatch watch(devices, [&noticed] { noticed = true; });
              ASSERT_TRUE(server->stop());
              ASSERT_TRUE(runUntil([&noticed] { return noticed; }, 30s)) << "the server's going is noticed";
          },
          true },
        { "closed while its server ran",
          [](juce::AudioDeviceManager& devices, std::unique_ptr<JackServer>&) {
              ASSERT_EQ(chooseOutput(devices, serverOutput), "");
              // The server still runs here, so this is an ordinary close and the device must be
              // deleted as usual.
              devices.closeAudioDevice();
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Server and counts are declared outside the inner block so that both outlast the device
        // manager.
        auto server = startServer();
        DeviceCount count;
        {
            juce::AudioDeviceManager devices;
            // Added before the manager is asked for its types: it makes the toolkit's own list
            // just when it has none, so this counted type is the one in use.
            devices.addAudioDeviceType(orx::keepingDevicesThatLoseTheirServer(std::make_unique<CountedJackDeviceType>(count)));
            // JACK chosen, no output yet: the list of outputs is made while the server runs.
            juce::XmlElement noOutput("DEVICESETUP");
            noOutput.setAttribute("deviceType", "JACK");
            ASSERT_EQ(devices.initialise(0, 2, &noOutput, false), "");
            ASSERT_TRUE(devices.getCurrentDeviceTypeObject()->getDeviceNames(false).contains(serverOutput));
            // A failed ASSERT in the steps leaves the lambda alone; the manager is still destroyed
            // and the counts are still checked.
            c.steps(devices, server);
        }
        // Without a device made, 0 - 0 would pass for the cases that keep none.
        EXPECT_GE(count.made, 1);
        // Read after the block, once the manager has deleted what it owns. Two made and one
        // deleted leaves 1, a kept device; two made and two deleted leaves 0.
        EXPECT_EQ(count.made - count.deleted, c.kept ? 1 : 0) << "devices kept once the device manager is gone";
    }
}

} // namespace
