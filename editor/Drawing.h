#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
// sub-pixel offset stay and nothing made it outdated (one picture for each way its start falls
// on even or odd pixels). Where the context is not the software
// renderer, or its transform is not a plain scale, it is painted directly each time.
class DeviceLayer
{
public:
    void draw(juce::Graphics& g, juce::Rectangle<float> area, const std::function<void(juce::Graphics&)>& paint);
    void outdate() { pictures.clear(); }

    // A part of a picture, and whether every pixel in it is opaque.
    struct Part
    {
        juce::Rectangle<int> area;
        bool opaque = false;
    };

    // The parts of a picture to copy so that every pixel with any alpha is copied once and few
    // fully transparent ones are (copying those changes nothing): within bands of rows, the
    // bounds of what each column cell holds, side by side cells joined where that adds little
    // and both are opaque or both not. They never overlap.
    static std::vector<Part> visibleParts(const juce::Image& picture);

private:
    // An opaque part is kept without alpha: copied, it replaces the pixels under it as its
    // blend would, without the blend's arithmetic.
    struct Piece
    {
        juce::Point<int> at;
        juce::Image pixels;
    };

    // The picture painted for one transform less whole pixels, as the pieces to copy.
    struct Picture
    {
        juce::AffineTransform madeFor;
        juce::Rectangle<int> size;
        std::vector<Piece> pieces;
    };

    static Picture make(juce::Rectangle<int> size, const juce::AffineTransform& local,
                        const std::function<void(juce::Graphics&)>& paint);

    // Where the area being repainted starts decides whether a picture starts a pixel further
    // left or up (see draw): one picture for each of those four, at most.
    static constexpr std::size_t maxPictures = 4;
    std::vector<Picture> pictures;
};

} // namespace orx
