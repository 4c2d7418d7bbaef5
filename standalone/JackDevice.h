#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// The standalone app's JACK audio device: taken on a first start when a JACK server runs, and
// put aside when its server goes away.
namespace orx
{

// On a first start (no device in the app's settings) with a JACK server running, puts the
// server's default output into the settings as the app's device, so that the app plays through
// JACK from its first moment and keeps doing so. Otherwise leaves the settings alone: the app
// takes its default ALSA device, and a saved JACK device it cannot open falls back to ALSA too.
void preferJackOnFirstStart(juce::PropertySet& settings);

// Notices on the message thread that the JACK server of the current device has gone away.
// The toolkit's JACK device closes itself then (on JACK's own thread) without telling the device
// manager, which would keep it as its current device and find nothing to do when the user
// chooses the same output again. The watch takes it out of the manager (the choice of JACK stays,
// so choosing the output again, once a server is back, opens a new client) and says so.
class JackServerWatch : private juce::Timer
{
public:
    JackServerWatch(juce::AudioDeviceManager& devices, std::function<void()> onServerGone);
    ~JackServerWatch() override;

private:
    void timerCallback() override;

    juce::AudioDeviceManager& devices;
    std::function<void()> onServerGone;
};

} // namespace orx
