// The standalone shell's holder (the toolkit's, as the app builds it) giving a new processor to
// its player while a device plays, as it does on a start and on "Reset to default state": the
// device's thread must go on completing its blocks while the processor prepares, and the
// processor must be prepared for that device and played once ready. The device is the test's own:
// a thread that calls the device manager block after block, as JACK's thread does. The processor
// is a probe that runs the test's check inside its preparation; nothing here is timed, the time
// limits only end a wait that would never end.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 64;
const juce::String deviceType = "Test";
const juce::String deviceName = "Test output";

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit)
{
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < limit;)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// Two outputs whose thread, once the device is open, calls the callback started on it one block
// after another, a period apart, and counts the blocks it got through. As JACK's device does, it
// tells a callback that it is about to start before it calls it, and calls it under a lock of its
// own that start and stop take.
class TestDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    TestDevice() : AudioIODevice(deviceName, deviceType), Thread("test device") {}
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "left", "right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { deviceRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { deviceBlock }; }
    int getDefaultBufferSize() override { return deviceBlock; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        activeOutputs = outputs;
        startThread();
        return {};
    }
    void close() override
    {
        stop();
        stopThread(10000);
    }
    bool isOpen() override { return isThreadRunning(); }

    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart(this);
        const juce::ScopedLock lock(callbackLock);
        callback = newCallback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock lock(callbackLock);
            std::swap(old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override
    {
        const juce::ScopedLock lock(callbackLock);
        return callback != nullptr;
    }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return deviceBlock; }
    double getCurrentSampleRate() override { return deviceRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    int blocksDone() const { return blocks.load(); }

private:
    void run() override
    {
        juce::AudioBuffer<float> outputs(2, deviceBlock);
        while (!threadShouldExit())
        {
            {
                const juce::ScopedLock lock(callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs.getArrayOfWritePointers(), 2,
                                                               deviceBlock, {});
            }
            ++blocks;
            wait(1);
        }
    }

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    std::atomic<int> blocks { 0 };
};

class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : AudioIODeviceType(deviceType) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool inputs) const override
    {
        return inputs ? juce::StringArray() : juce::StringArray(deviceName);
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool inputs) const override
    {
        return device != nullptr && !inputs ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String&) override
    {
        return output == deviceName ? new TestDevice() : nullptr;
    }
};

// What the test runs inside the probe's preparation (on the message thread).
std::function<void()> whilePreparing;

// A stereo instrument that notes how it was prepared and how many blocks it played.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor() : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo())) {}

    void prepareToPlay(double rate, int block) override
    {
        ++preparations;
        preparedRate = rate;
        preparedBlock = block;
        if (whilePreparing)
            whilePreparing();
    }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.clear();
        ++blocksPlayed;
    }

    const juce::String getName() const override { return "probe"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    int preparations = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<int> blocksPlayed { 0 };
};

} // namespace

// The holder makes its processors through the function each plug-in format calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ProbeProcessor(); }

namespace
{

TEST(PluginHolder, ANewProcessorIsPreparedWhileTheDeviceKeepsPlaying)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // No JACK server of anyone else's: the holder opens no device of its own before the test's.
    setenv("JACK_DEFAULT_SERVER", ("orniva-holder-test-" + std::to_string(getpid())).c_str(), 1);
    juce::StandalonePluginHolder holder(nullptr, false);
    auto& devices = holder.deviceManager;
    devices.addAudioDeviceType(std::make_unique<TestDeviceType>());
    devices.setCurrentAudioDeviceType(deviceType, true);
    auto* device = dynamic_cast<TestDevice*>(devices.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr) << "the test's device is open: " << devices.getCurrentAudioDeviceType();
    ASSERT_TRUE(waitFor([device] { return device->blocksDone() > 0; }, 60s)) << "the device plays";

    // A processor made anew while the device plays, and given to the player: how the holder
    // starts (its device opened first), and how it resets to the default state.
    bool devicePlayedOn = false;
    whilePreparing = [&] {
        const int before = device->blocksDone();
        devicePlayedOn = waitFor([&] { return device->blocksDone() >= before + 3; }, 30s);
    };
    holder.deletePlugin();
    holder.createPlugin();
    holder.startPlaying();
    whilePreparing = nullptr;

    const auto& probe = dynamic_cast<ProbeProcessor&>(*holder.processor);
    EXPECT_TRUE(devicePlayedOn) << "the device's thread got through its blocks while the processor prepared";
    EXPECT_EQ(probe.preparations, 1);
    EXPECT_EQ(probe.preparedRate, deviceRate);
    EXPECT_EQ(probe.preparedBlock, deviceBlock);
    EXPECT_TRUE(waitFor([&probe] { return probe.blocksPlayed.load() > 0; }, 60s)) << "the device plays the processor";
}

} // namespace
