#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <utility>

namespace orx
{
// An audio device that passes every call on to a device it holds: the base of a device that
// changes only what happens around some of those calls, or when it is deleted.
class WrappedAudioDevice : public juce::AudioIODevice
{
public:
    explicit WrappedAudioDevice(juce::AudioIODevice* deviceToWrap)
        : AudioIODevice(deviceToWrap->getName(), deviceToWrap->getTypeName()), wrapped(deviceToWrap)
    {
    }

    juce::AudioIODevice& inner() const { return *wrapped; }

    juce::StringArray getOutputChannelNames() override { return wrapped->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return wrapped->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return wrapped->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return wrapped->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return wrapped->getDefaultBufferSize(); }
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        return wrapped->open(inputs, outputs, rate, size);
    }
    void close() override { wrapped->close(); }
    bool isOpen() override { return wrapped->isOpen(); }
    void start(juce::AudioIODeviceCallback* callback) override { wrapped->start(callback); }
    void stop() override { wrapped->stop(); }
    bool isPlaying() override { return wrapped->isPlaying(); }
    juce::String getLastError() override { return wrapped->getLastError(); }
    int getCurrentBufferSizeSamples() override { return wrapped->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return wrapped->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return wrapped->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return wrapped->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return wrapped->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return wrapped->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return wrapped->getInputLatencyInSamples(); }
    int getXRunCount() const noexcept override { return wrapped->getXRunCount(); }

protected:
    std::unique_ptr<juce::AudioIODevice> wrapped;
};

// A device type that passes every call on to a device type it holds, and wraps each device it
// makes (wrap): the base of a type whose devices are WrappedAudioDevices.
class WrappedAudioDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    explicit WrappedAudioDeviceType(std::unique_ptr<juce::AudioIODeviceType> typeToWrap)
        : AudioIODeviceType(typeToWrap->getTypeName()), wrapped(std::move(typeToWrap))
    {
        wrapped->addListener(this);
    }
    ~WrappedAudioDeviceType() override { wrapped->removeListener(this); }

    void scanForDevices() override { wrapped->scanForDevices(); }
    juce::StringArray getDeviceNames(bool inputs) const override { return wrapped->getDeviceNames(inputs); }
    int getDefaultDeviceIndex(bool input) const override { return wrapped->getDefaultDeviceIndex(input); }
    int getIndexOfDevice(juce::AudioIODevice* device, bool input) const override
    {
        auto* wrappedDevice = dynamic_cast<WrappedAudioDevice*>(device);
        return wrappedDevice != nullptr ? wrapped->getIndexOfDevice(&wrappedDevice->inner(), input) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return wrapped->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String& input) override
    {
        auto* device = wrapped->createDevice(output, input);
        return device != nullptr ? wrap(device) : nullptr;
    }

protected:
    // The device to hand out for one the wrapped type made (which it takes).
    virtual WrappedAudioDevice* wrap(juce::AudioIODevice* device) = 0;

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> wrapped;
};
} // namespace orx
