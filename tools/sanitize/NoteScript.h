#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sanitizehost
{

// What a player does during one sound's segment of a render: sixteen keys struck together,
// spread over the keyboard; the pedal taken; half the keys let go under the pedal; the pedal
// lifted (those release); the wheel and the bend moved; the other half let go, leaving the rest
// of the segment to the release tails. Segment k shifts the chord by k % 5 semitones.
class NoteScript
{
public:
    static constexpr int notes = 16;

    explicit NoteScript(int segmentSamples) : length(segmentSamples) {}

    // Adds the events at positions from .. from + count - 1 of segment number segment, placed at
    // their offsets within a block that starts at from.
    void addEvents(juce::MidiBuffer& midi, int segment, int from, int count) const;

    // The sixteen notes struck at once from the first sample on, for a short render.
    static void strikeChord(juce::MidiBuffer& midi, int shift);

private:
    const int length;
};

} // namespace sanitizehost
