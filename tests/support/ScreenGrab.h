#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_support
{

// What the display shows in an area of the screen (screen pixels), windows of every program
// included, read back from the X server. An invalid image when there is no display or the area is
// not on the screen.
juce::Image grabScreen(juce::Rectangle<int> area);

// True when the middle of a window on the screen shows the instrument's panel rather than a black
// fill (a window still empty, or a host's): most pixels of a patch there are lit, as the panel's
// darkest metal is brighter than the threshold.
bool showsPanelInMiddle(juce::Rectangle<int> window);

// True when two images have the same size and every pixel the same.
bool samePixels(const juce::Image& a, const juce::Image& b);

// Writes an image as a PNG, replacing the file in one step; false when it cannot be written.
bool writePng(const juce::Image& image, const juce::File& file);

} // namespace testing_support
