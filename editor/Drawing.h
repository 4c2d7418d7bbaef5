#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <optional>

// The shared painting functions of the panel's surface: display windows, glass glare, glowing
// strokes, raised button faces and the module plates with their headers.
namespace orx
{

// Linear gradients between two rows (x 0 at both points) and between two columns (y 0).
juce::ColourGradient verticalGradient(juce::Colour top, float y1, juce::Colour bottom, float y2);
juce::ColourGradient horizontalGradient(juce::Colour left, float x1, juce::Colour right, float x2);

// The colour a modulation source lights: its matrix row's source field, and the knobs and
// modules it moves. Source 0 (none) is dim.
juce::Colour matrixSourceColour(int source);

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

// The context's whole transform from its current units to the device's pixels, when it is the
// software renderer and that transform is a plain scale (the same on both axes) and translation:
// the only kind under which a picture made once can be copied onto whole device pixels.
std::optional<juce::AffineTransform> deviceGridTransform(juce::Graphics& g);

// Draws an image made on the device's pixel grid, whose pixel (0, 0) is the device's pixel
// `whole`, pixel for pixel without resampling.
void copyOntoDeviceGrid(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& toDevice,
                        juce::Point<float> whole);

// A still picture kept on the device's pixel grid: painted once into an image by the context's
// own transform (less whole pixels), then copied on each paint while that transform's scale and
// sub-pixel offset stay and nothing made it outdated. Where the context is not the software
// renderer, or its transform is not a plain scale, it is painted directly each time.
class DeviceLayer
{
public:
    void draw(juce::Graphics& g, juce::Rectangle<float> area, const std::function<void(juce::Graphics&)>& paint);
    void outdate() { image = {}; }

private:
    juce::Image image;
    juce::AffineTransform madeFor; // the transform less whole pixels it was painted with
};

} // namespace orx
