#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace orx
{

// The four embedded textures: the wooden side cheeks and the brushed-metal tiles of the face
// and of the module plates. Decoded on first use, released with the last editor.
class Tex
{
public:
    juce::Image wood;
    juce::Image woodR;
    juce::Image metal;
    juce::Image metalDark;

    static std::unique_ptr<Tex>& instance();
    static Tex& get();

    // Fills area with the image repeated every tileWidth units (the image scaled uniformly), the
    // pattern anchored at g's origin so that neighbouring areas continue one pattern. An image
    // that did not decode fills with the fallback colour. Leaves the fill set in g.
    static void tile(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float tileWidth);
};

inline const juce::Colour textureFallback { 0xFF26241F };

} // namespace orx
