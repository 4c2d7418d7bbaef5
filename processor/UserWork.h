#pragma once

#include "processor/HostLoadGate.h"
#include "processor/StateCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace orx
{

// What the user has made in this instance, and what the host has heard of it.
//
// A host learns of a parameter the user moves as an edit (VST3) or only as a value (an LV2 host
// hears a value and does not mark its project modified), and of nothing else the state holds: a
// memory stored, a sound saved under a new name, a bank imported, a chord learnt, a step edited.
// Told nothing, a host closes a project without asking, and the work is gone. So the processor
// looks at what its state holds on every tick, and any change since its last look that the host
// did not make itself is owed to the host as the toolkit's notice of a non-parameter state change.
// What a host loads (a state, a program) it knows already: that is never announced back, and
// opening a project never shows it modified.
//
// The same look tells whether the instance holds work of the user's: a state the plug-in cannot
// read may take the place of the instance's own only while it holds none (see
// mayGiveWayToUnreadableState).
//
// Message thread, or a host's thread holding the message manager's lock; parameterMoved and
// blockPlayed on any thread.
class UserWork : public juce::AudioProcessorListener
{
public:
    // What the one running the plug-in learns of the parameters the user moves.
    enum class ParameterHost
    {
        recordsEdits,   // a VST3 host: it records the edit itself; it sets values from its own threads
        hearsValues,    // an LV2 host: it hears a value and nothing more; it sets values from its own threads
        none,           // the standalone app: nothing but the user moves a parameter, from any thread
                        // (a learnt controller moves one on the audio thread), and the app keeps
                        // its settings file by the notices
    };

    // The gate says when a host load runs.
    UserWork(const HostLoadGate& hostGate, ParameterHost parameterHost);
    static ParameterHost parameterHostOf(juce::AudioProcessor::WrapperType format);

    // What a new instance holds, at the end of the processor's construction.
    void start(const StateContents& startup);

    // Takes in what changed since the last look; true when something did, other than by a host.
    bool look(const StateContents& now);
    // True once for the changes the host has not been told of yet.
    bool takeNoticeOwed();
    // True once for the changes beside the parameters' values among them: what the user did in one
    // act (a memory stored, a sound chosen or saved, a bank imported, a chord learnt, a step set)
    // rather than a value on its way.
    bool takeActOwed();

    // The host restored a state it can read (its project: work of the user's), or chose a
    // program; either way what the instance holds now is what the host knows.
    void hostRestoredState(const StateContents& now);
    void hostChoseProgram(const StateContents& now);

    // Audio thread, every block, played or bypassed.
    void blockPlayed();

    // True when a state the plug-in cannot read, kept in place of the instance's own, loses
    // nothing the user made: the instance holds what a new instance holds, or nothing but what
    // hosts put in it. A program a host chose counts as its setting the instance up (a host
    // reopening a project chooses the program it remembers, then restores the state) until a
    // block has been played with it: from then on it is what the user chose and heard.
    bool mayGiveWayToUnreadableState(const StateContents& now) const;

private:
    // juce::AudioProcessorListener, on the processor itself: a parameter moved outside a host load
    // is the user's doing when it moves on the plug-in's own message thread (a host sets values
    // from its audio or its own threads), or anywhere when there is no host.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    void knowAsHost(const StateContents& now);

    const HostLoadGate& gate;
    const ParameterHost parameterHost;
    std::atomic<bool> parameterMoved { false };
    std::atomic<bool> playedSinceHostProgram { false };

    StateContents startup;
    StateContents known; // what the instance held at the last look
    bool noticeOwed = false;
    bool actOwed = false;
    bool workHeld = false;        // a change of the user's, or a project restored
    bool hostChoseAProgram = false;
};

} // namespace orx
