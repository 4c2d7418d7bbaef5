#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The standalone app's JACK audio device: taken on a first start when a JACK server runs, and
// put aside when its server goes away.
namespace orx
{

// Gives a device manager that has not made its device types yet (before its first initialise)
// the ones it would make itself, with the toolkit's JACK device type under a cover that never
// deletes a device whose server went away, so that every JACK device it opens, the first one too,
// is covered. The toolkit's device lets the JACK library call it back twice when its server goes
// (once from each of the library's threads, the second possibly much later); a device deleted in
// between (when the user chooses another, or the app quits) would be called after it is gone, and
// the app would crash. Such a device is kept instead (a small leak, once for each server lost).
// The device manager looks for devices as it would have: once, when first asked for its types or
// initialised.
void coverJackDevices(juce::AudioDeviceManager& devices);

// On a first start (no device in the app's settings) with a JACK server running, puts the
// server's default output into the settings as the app's device, so that the app plays through
// JACK from its first moment and keeps doing so. Otherwise leaves the settings alone: the app
// takes its default ALSA device, and a saved JACK device it cannot open falls back to ALSA too.
// Whether a server runs, it learns from the device manager's own look for devices (taken here on
// a first start): call it after coverJackDevices, before the device manager's initialise.
void preferJackOnFirstStart(juce::PropertySet& settings, juce::AudioDeviceManager& devices);

// The cover itself: a device type that makes the devices of the given JACK device type and keeps,
// rather than deletes, each one that was open when its server went. Any other is deleted.
std::unique_ptr<juce::AudioIODeviceType> keepingDevicesThatLoseTheirServer(std::unique_ptr<juce::AudioIODeviceType> jack);

// Notices on the message thread that the JACK server of the current device has gone away.
// The toolkit's JACK device closes itself then (on JACK's own thread) without telling the device
// manager, which would keep it as its current device and find nothing to do when the user
// chooses the same output again. The watch takes it out of the manager (the choice of JACK stays,
// so choosing the output again, once a server is back, opens a new client) and says so. Under
// coverJackDevices, the device taken out is kept, not deleted.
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
