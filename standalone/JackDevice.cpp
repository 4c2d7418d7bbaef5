#include "standalone/JackDevice.h"

#include <memory>
#include <utility>

namespace orx
{
namespace
{
const char* const jackTypeName = "JACK";
const char* const audioSetupKey = "audioSetup"; // the shell's key for the device in the settings
constexpr int watchIntervalMs = 250;
} // namespace

void preferJackOnFirstStart(juce::PropertySet& settings)
{
    if (const auto saved = settings.getXmlValue(audioSetupKey); saved != nullptr && saved->hasTagName("DEVICESETUP"))
        return;
    const std::unique_ptr<juce::AudioIODeviceType> jack(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return;
    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames(false);
    if (outputs.isEmpty())
        return; // no server running
    // What the device manager keeps for a device the user chose, less what it works out itself.
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", jackTypeName);
    setup.setAttribute("audioOutputDeviceName", outputs[jack->getDefaultDeviceIndex(false)]);
    settings.setValue(audioSetupKey, &setup);
}

JackServerWatch::JackServerWatch(juce::AudioDeviceManager& devicesToWatch, std::function<void()> whenServerGone)
    : devices(devicesToWatch), onServerGone(std::move(whenServerGone))
{
    startTimer(watchIntervalMs);
}

JackServerWatch::~JackServerWatch() { stopTimer(); }

void JackServerWatch::timerCallback()
{
    // A JACK device without its server is closed and has no sample rate: it dropped its client
    // before it closed, so once it is seen closed the client is gone. One that was never opened
    // (no output chosen) still has its client, and is left alone.
    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != jackTypeName || device->isOpen()
        || !device->getAvailableSampleRates().isEmpty())
        return;
    devices.closeAudioDevice();
    devices.sendChangeMessage(); // an open settings window shows that no output is playing
    onServerGone();
}

} // namespace orx
