#pragma once

#include "editor/Panel.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Finding the built panel's pieces, and playing the processor as a host does.
namespace panel_parts
{

// The first knob of the panel bound to this parameter; null when there is none.
inline orx::Knob* knobOf(orx::Panel& panel, const juce::String& id)
{
    for (auto* knob : panel.knobs)
        if (knob->paramId == id)
            return knob;
    return nullptr;
}

// The index of the first module with this title; the number of modules when there is none.
inline size_t moduleIndex(const orx::Panel& panel, const juce::String& title)
{
    size_t m = 0;
    while (m < panel.modules.size() && panel.modules[m].title != title)
        ++m;
    return m;
}

// One audio block with one MIDI message, as a host would deliver it.
inline void playBlock(orx::OrnivaProcessor& proc, const juce::MidiMessage& message)
{
    juce::AudioBuffer<float> audio(2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent(message, 0);
    proc.processBlock(audio, midi);
}

} // namespace panel_parts
