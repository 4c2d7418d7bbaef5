#pragma once

#include <juce_graphics/juce_graphics.h>

namespace texturegen
{
// A strip of dark brown wood whose grain runs along its length (the height): growth rings of
// uneven width that meander and drift slowly across the strip, fibres and pores along the grain,
// evenly lit.
juce::Image makeWood(int width, int height, juce::int64 seed);
} // namespace texturegen
