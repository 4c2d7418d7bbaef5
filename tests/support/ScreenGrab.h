#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_support
{

// What the display shows in an area of the screen (screen pixels), windows of every program
// included, read back from the X server. An invalid image when there is no display or the area is
// not on the screen.
juce::Image grabScreen(juce::Rectangle<int> area);

// True when two images have the same size and every pixel the same.
bool samePixels(const juce::Image& a, const juce::Image& b);

// Writes an image as a PNG, replacing the file in one step; false when it cannot be written.
bool writePng(const juce::Image& image, const juce::File& file);

} // namespace testing_support
