#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace renderhost
{

// What a render plays and how a host would drive it.
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double bpm = 120.0;
    double tailSeconds = 1.0; // rendered after the last event
};

// The MIDI file's events of all tracks, merged, with time stamps in beats (quarter notes). The
// file's own tempo events are not used: the render plays at the tempo it is given. Returns false
// when the file can't be read or uses SMPTE time.
bool readMidiInBeats(const juce::File& file, juce::MidiMessageSequence& beats, juce::String& error);

// Plays beats through a prepared processor in whole blocks, as a host with a running transport
// at a steady tempo does, and returns the first two output channels (one when it has only one).
juce::AudioBuffer<float> render(juce::AudioProcessor& processor, const juce::MidiMessageSequence& beats,
                                const RenderSettings& settings);

} // namespace renderhost
