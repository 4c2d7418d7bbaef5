#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

// One front-panel module frame: its title, rectangle and LED, the knobs it holds, and the live
// modulation highlight the refresh writes (transparent: none).
struct ModuleInfo
{
    juce::String title;
    juce::Rectangle<int> area;
    juce::Colour led;
    juce::Array<juce::Component*> controls;
    juce::Colour neon;
    juce::String neonSource;
};

} // namespace orx
