#pragma once

#include <juce_graphics/juce_graphics.h>

namespace texturegen
{
// A square of horizontally brushed metal that tiles seamlessly in both directions: long faint
// streaks, fine per-row grain, a few scratches and a slight cloudiness, around the given mean
// colour.
juce::Image makeMetal(int size, juce::Colour meanColour, juce::int64 seed);
} // namespace texturegen
