#pragma once

#include "processor/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace orx
{

// Stands between the processor and the listeners a host's wrapper registers on it, so that a
// sound the host itself asked for (a program change, a state restore) is not announced back to
// the host as if the user had set every parameter.
//
// A VST3 wrapper turns a parameter change made on the message thread into an edit the host
// records and later plays back into the processor. After a host's program change that play-back
// lands once the host has restored the state it saved, and the sound it restored is lost. So,
// while a host load runs, parameter changes are held here instead of reaching the host; the audio
// thread then tells the host the held parameters' values as they are by then (from the audio
// thread a VST3 wrapper reports them as the plug-in's own output changes, which hosts show and
// do not play back). What the user does (a knob, a sound loaded from the panel) passes as before.
class HostLoadGate
{
public:
    explicit HostLoadGate(juce::AudioProcessor& processor);
    ~HostLoadGate();

    // The listener to register with the processor's base in place of the host's own, made on
    // the first call for that listener and kept for the gate's lifetime (the audio thread may be
    // notifying one while the host removes it). Null gives null.
    juce::AudioProcessorListener* wrap(juce::AudioProcessorListener* hostListener);
    // The listener wrap gave for it, now passing nothing on, or null when there is none.
    juce::AudioProcessorListener* unwrap(juce::AudioProcessorListener* hostListener);

    // Marks a load the host asked for, on whatever thread the host calls from. Loads nest.
    class HostLoad
    {
    public:
        explicit HostLoad(HostLoadGate& gate);
        ~HostLoad();
        HostLoad(const HostLoad&) = delete;
        HostLoad& operator=(const HostLoad&) = delete;

    private:
        HostLoadGate& gate;
    };

    // True while a load the host asked for runs; any thread.
    bool hostLoading() const { return hostLoads.load() > 0; }

    // Audio thread, once per block: tells the host the current value of every held parameter.
    // Waits while a host load runs, so that the host is told the values it ends with.
    void announceHeld();

private:
    class Forwarder;

    void hold(int parameterIndex);

    juce::AudioProcessor& processor;
    std::atomic<int> hostLoads { 0 };
    std::atomic<bool> anyHeld { false };
    std::array<std::atomic<bool>, numParams> held {}; // by parameter index

    juce::CriticalSection forwardersLock; // host threads may register at once
    std::vector<std::unique_ptr<Forwarder>> forwarders;
};

} // namespace orx
