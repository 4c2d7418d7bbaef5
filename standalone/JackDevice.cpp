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

// A JACK device without its server is closed and has no sample rate: it dropped its client before
// it closed, so once it is seen closed the client is gone. One that was never opened (no output
// chosen) still has its client; one made while no server ran never had one.
bool hasLostItsServer(juce::AudioIODevice& device)
{
    return !device.isOpen() && device.getAvailableSampleRates().isEmpty();
}

// The toolkit's JACK device, deleted with this one unless it was open when its server went.
class KeptJackDevice : public juce::AudioIODevice
{
public:
    explicit KeptJackDevice(juce::AudioIODevice* jackDevice)
        : AudioIODevice(jackDevice->getName(), jackDevice->getTypeName()), jack(jackDevice)
    {
    }

    ~KeptJackDevice() override
    {
        // Only opening gives the JACK library the device to call back. One that never opened (made
        // while no server ran, as when the user chooses its output again before the server is
        // back) is deleted: kept, each such attempt would cost memory for good.
        if (opened && hasLostItsServer(*jack))
            jack.release(); // the JACK library may still call it: kept on purpose
    }

    juce::AudioIODevice& inner() const { return *jack; }

    juce::StringArray getOutputChannelNames() override { return jack->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return jack->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return jack->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return jack->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return jack->getDefaultBufferSize(); }
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        auto error = jack->open(inputs, outputs, rate, size);
        opened = opened || error.isEmpty();
        return error;
    }
    void close() override { jack->close(); }
    bool isOpen() override { return jack->isOpen(); }
    void start(juce::AudioIODeviceCallback* callback) override { jack->start(callback); }
    void stop() override { jack->stop(); }
    bool isPlaying() override { return jack->isPlaying(); }
    juce::String getLastError() override { return jack->getLastError(); }
    int getCurrentBufferSizeSamples() override { return jack->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return jack->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return jack->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return jack->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return jack->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return jack->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return jack->getInputLatencyInSamples(); }
    int getXRunCount() const noexcept override { return jack->getXRunCount(); }

private:
    std::unique_ptr<juce::AudioIODevice> jack;
    bool opened = false;
};

// The toolkit's JACK device type, making its devices KeptJackDevices.
class KeptJackDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    explicit KeptJackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jackType)
        : AudioIODeviceType(jackType->getTypeName()), jack(std::move(jackType))
    {
        jack->addListener(this);
    }
    ~KeptJackDeviceType() override { jack->removeListener(this); }

    void scanForDevices() override { jack->scanForDevices(); }
    juce::StringArray getDeviceNames(bool inputs) const override { return jack->getDeviceNames(inputs); }
    int getDefaultDeviceIndex(bool input) const override { return jack->getDefaultDeviceIndex(input); }
    int getIndexOfDevice(juce::AudioIODevice* device, bool input) const override
    {
        auto* kept = dynamic_cast<KeptJackDevice*>(device);
        return kept != nullptr ? jack->getIndexOfDevice(&kept->inner(), input) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return jack->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String& input) override
    {
        auto* device = jack->createDevice(output, input);
        return device != nullptr ? new KeptJackDevice(device) : nullptr;
    }

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> jack;
};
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

void keepJackDevicesThatLoseTheirServer(juce::AudioDeviceManager& devices)
{
    juce::AudioIODeviceType* toolkitJack = nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == jackTypeName)
            toolkitJack = type;
    std::unique_ptr<juce::AudioIODeviceType> jack(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (toolkitJack == nullptr || jack == nullptr)
        return;

    // Its server runs: the device playing now can go, to be opened again under the cover.
    const bool jackPlaying = devices.getCurrentAudioDeviceType() == jackTypeName && devices.getCurrentAudioDevice() != nullptr;
    const auto setup = devices.getAudioDeviceSetup();
    if (jackPlaying)
        devices.closeAudioDevice();
    devices.removeAudioDeviceType(toolkitJack);
    auto kept = keepingDevicesThatLoseTheirServer(std::move(jack));
    kept->scanForDevices();
    devices.addAudioDeviceType(std::move(kept));
    if (jackPlaying)
        devices.setAudioDeviceSetup(setup, false);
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
