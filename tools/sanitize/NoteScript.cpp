/*
 * Turns a segment number and a block's sample range into the MIDI events due in that block.
 * Nothing is remembered between calls, so a caller has to cover each segment with adjoining
 * ranges, or events go missing or repeat.
 */
#include "NoteScript.h"

#include <functional>

namespace sanitizehost
{
namespace
{
// Keys 24 .. 99 (C1 .. D#6) plus the shift, every fifth one.
int key(int k, int shift) { return 24 + 5 * k + shift; }
// Stays within 40 .. 127 (k = 0, 1, 2 give 40, 77, 114), so no note-on carries velocity 0, which
// MIDI reads as a note-off.
juce::uint8 velocity(int k) { return static_cast<juce::uint8>(40 + (k * 37) % 88); }
} // namespace

void NoteScript::strikeChord(juce::MidiBuffer& midi, int shift)
{
    for (int k = 0; k < notes; ++k)
        midi.addEvent(juce::MidiMessage::noteOn(1, key(k, shift), velocity(k)), 0);
}

void NoteScript::addEvents(juce::MidiBuffer& midi, int segment, int from, int count) const
{
    const int shift = segment % 5;
    // Each action at its place in the segment, in eighths of its length.
    const auto at = [&](int eighths, const std::function<void(int offset)>& action) {
        const int position = length * eighths / 8;
        // The end is exclusive, so an event on a block border lands in the later block only. With
        // length 48000, the pedal at 6000 falls in the block 5888 + 512, at offset 112.
        if (position >= from && position < from + count)
            action(position - from);
    };
    at(0, [&](int offset) {
        for (int k = 0; k < notes; ++k)
            midi.addEvent(juce::MidiMessage::noteOn(1, key(k, shift), velocity(k)), offset);
    });
    at(1, [&](int offset) { midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), offset); });
    at(3, [&](int offset) {
        for (int k = 0; k < notes; k += 2)
            midi.addEvent(juce::MidiMessage::noteOff(1, key(k, shift)), offset);
    });
    at(4, [&](int offset) { midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), offset); });
    at(5, [&](int offset) {
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 100), offset);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), offset);
    });
    at(6, [&](int offset) {
        for (int k = 1; k < notes; k += 2)
            midi.addEvent(juce::MidiMessage::noteOff(1, key(k, shift)), offset);
        // Wheel and bend return to rest, 8192 being the bend's centre, so the next chord starts
        // unbent.
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 0), offset);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192), offset);
    });
}

} // namespace sanitizehost
