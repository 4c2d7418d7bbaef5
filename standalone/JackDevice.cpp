#include "standalone/JackDevice.h"

#include "standalone/WrappedAudioDevice.h"

#include <memory>
#include <utility>

namespace orx
{
namespace
{
const char* const jackTypeName = "JACK";
const char* const audioSetupKey = "audioSetup"; // the shell's key for the device in the settings
constexpr int watchIntervalMs = 250;

// A JACK device without its server is closed and has no sample rate: it dropped its client before
// it closed, so once it is seen closed the client is gone. One that was never opened (no output
// chosen) still has its client; one made while no server ran never had one.
bool hasLostItsServer(juce::AudioIODevice& device)
{
    return !device.isOpen() && device.getAvailableSampleRates().isEmpty();
}

// The toolkit's JACK device, deleted with this one unless it was open when its server went.
class KeptJackDevice : public WrappedAudioDevice
{
public:
    using WrappedAudioDevice::WrappedAudioDevice;

    ~KeptJackDevice() override
    {
        // Only opening gives the JACK library the device to call back. One that never opened (made
        // while no server ran, as when the user chooses its output again before the server is
        // back) is deleted: kept, each such attempt would cost memory for good.
        if (opened && hasLostItsServer(*wrapped))
            wrapped.release(); // the JACK library may still call it: kept on purpose
    }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        auto error = WrappedAudioDevice::open(inputs, outputs, rate, size);
        opened = opened || error.isEmpty();
        return error;
    }

private:
    bool opened = false;
};

// The toolkit's JACK device type, making its devices KeptJackDevices.
class KeptJackDeviceType : public WrappedAudioDeviceType
{
public:
    using WrappedAudioDeviceType::WrappedAudioDeviceType;

private:
    WrappedAudioDevice* wrap(juce::AudioIODevice* device) override { return new KeptJackDevice(device); }
};
} // namespace

void coverJackDevices(juce::AudioDeviceManager& devices)
{
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes(types);
    while (!types.isEmpty())
    {
        std::unique_ptr<juce::AudioIODeviceType> type(types.removeAndReturn(0));
        if (type->getTypeName() == jackTypeName)
            type = keepingDevicesThatLoseTheirServer(std::move(type));
        devices.addAudioDeviceType(std::move(type));
    }
}

void preferJackOnFirstStart(juce::PropertySet& settings, juce::AudioDeviceManager& devices)
{
    if (const auto saved = settings.getXmlValue(audioSetupKey); saved != nullptr && saved->hasTagName("DEVICESETUP"))
        return;
    for (auto* jack : devices.getAvailableDeviceTypes())
    {
        if (jack->getTypeName() != jackTypeName)
            continue;
        const auto outputs = jack->getDeviceNames(false);
        if (outputs.isEmpty())
            return; // no server running
        // What the device manager keeps for a device the user chose, less what it works out itself.
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("deviceType", jackTypeName);
        setup.setAttribute("audioOutputDeviceName", outputs[jack->getDefaultDeviceIndex(false)]);
        settings.setValue(audioSetupKey, &setup);
    }
}

std::unique_ptr<juce::AudioIODeviceType> keepingDevicesThatLoseTheirServer(std::unique_ptr<juce::AudioIODeviceType> jack)
{
    return std::make_unique<KeptJackDeviceType>(std::move(jack));
}

JackServerWatch::JackServerWatch(juce::AudioDeviceManager& devicesToWatch, std::function<void()> whenServerGone)
    : devices(devicesToWatch), onServerGone(std::move(whenServerGone))
{
    startTimer(watchIntervalMs);
}

JackServerWatch::~JackServerWatch() { stopTimer(); }

void JackServerWatch::timerCallback()
{
    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != jackTypeName || !hasLostItsServer(*device))
        return;
    devices.closeAudioDevice();
    devices.sendChangeMessage(); // an open settings window shows that no output is playing
    onServerGone();
}

} // namespace orx
