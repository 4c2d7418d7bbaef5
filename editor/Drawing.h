#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The shared painting functions of the panel's surface: display windows, glass glare, glowing
// strokes, raised button faces and the module plates with their headers.
namespace orx
{

// A colour with its alpha replaced by an 8-bit value.
inline juce::Colour alpha8(juce::Colour c, int alpha) { return c.withAlpha(static_cast<std::uint8_t>(alpha)); }

// A float alpha as an 8-bit value: 0 at or below 0, 255 at or above 1, else rounded.
std::uint8_t alphaByte(float alpha);

void screen(juce::Graphics& g, juce::Rectangle<float> r, float inset);
void glare(juce::Graphics& g, juce::Rectangle<float> r);
void drawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float intensity);
void fillButtonFace(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, bool pressed);
void plate(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize);
void moduleHeader(juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour led);

} // namespace orx
