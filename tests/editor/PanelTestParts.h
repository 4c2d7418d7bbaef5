#pragma once

#include "editor/Panel.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Pieces of the panel that the refresh and the LCD tests need in place. Each one is used as the
// panel's build made it when the build made it, and made here in its place otherwise.
namespace panel_parts
{

// Adds a component to the panel at a place of its own unless something already holds it, so
// that its repaints reach the window (a component outside the window asks for none).
inline void onPanel(orx::Panel& panel, juce::Component& c, juce::Rectangle<int> bounds)
{
    if (c.getParentComponent() != nullptr)
        return;
    panel.addAndMakeVisible(c);
    c.setBounds(bounds);
}

// The sixteen memory buttons on the panel.
inline void memoryButtons(orx::Panel& panel)
{
    for (int i = 0; i < 16; ++i)
    {
        auto& button = panel.memButtons[static_cast<size_t>(i)];
        if (button == nullptr)
            button = std::make_unique<orx::MemButton>(panel.proc, i);
        onPanel(panel, *button, { 348 + (i % 8) * 87, 590 + (i / 8) * 99, 79, 91 });
    }
}

// A new knob for one parameter at a place where tests can press it.
inline orx::Knob* knobAt(orx::Panel& panel, const char* id, juce::Rectangle<int> bounds)
{
    auto* knob = panel.knob(id, id, 62.f);
    knob->setBounds(bounds);
    knob->toFront(false);
    return knob;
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
