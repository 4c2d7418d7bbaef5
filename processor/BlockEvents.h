#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace orx
{

// The MIDI events one audio block plays, in the order the player takes them: the host's events
// that passed the controller intake, merged with what the on-screen keyboard queued since the last
// block. The host's buffer is only read, never written, so a full buffer from the host is never
// reallocated; and no event becomes a message object, which the toolkit would put on the heap for
// a system-exclusive message.
//
// Audio thread only; prepare() runs with audio stopped and reserves all storage. The events
// refer to their bytes where they are: a host event in the host's buffer, which must not change
// until the block has been played; an on-screen one here.
class BlockEvents
{
public:
    struct Event
    {
        int samplePosition = 0;
        int numBytes = 0;
        const juce::uint8* data = nullptr;
    };

    // Host events a block takes: four seconds of everything a MIDI cable can carry. Events past
    // that in one block are not played.
    static constexpr int maxHostEvents = 4096;

    // On-screen events a block takes: the keyboard state keeps half a second of clicks, and at
    // most a note-off for every key of every channel when all its notes are let go at once.
    static constexpr int maxScreenEvents = 4096;

    void prepare();
    void clear() noexcept;

    // A host event that passed the intake, in the host buffer's order.
    void addHostEvent(const juce::MidiMessageMetadata& event) noexcept;

    // Under the keyboard state's lock: the keyboard state sees the notes among the host events
    // (so the on-screen keys show what is played), and the events the on-screen keyboard queued
    // join the block, spread over its numSamples by their queue times.
    void mergeScreenKeys(juce::MidiKeyboardState& keyboardState, int numSamples);

    // Calls play(event) for every event in play order: by sample position, and at one position the
    // host's events before the on-screen ones.
    template <typename Play>
    void forEach(Play&& play) const
    {
        auto host = hostEvents.begin();
        auto screen = screenEvents.begin();
        while (host != hostEvents.end() || screen != screenEvents.end())
        {
            const bool takeHost = screen == screenEvents.end()
                                  || (host != hostEvents.end() && host->samplePosition <= screen->samplePosition);
            play(*(takeHost ? host++ : screen++));
        }
    }

private:
    std::vector<Event> hostEvents;
    std::vector<Event> screenEvents;
    // What the keyboard state is given: the host's note-ons, note-offs and all-notes-off, and
    // after the merge also the on-screen events.
    juce::MidiBuffer keyboardMidi;
    std::vector<int> keyboardNotePositions; // positions of the host notes in keyboardMidi, in order
};

} // namespace orx
