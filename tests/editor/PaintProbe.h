#pragma once

#include "editor/KnobBodyCache.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

// Pictures of painting code, and the pixel probes the drawing tests read them with.
namespace paint_probe
{

// JUCE's message loop for the image cache, and one editor's share of the fonts, textures and
// knob bodies, released when the test ends. The display's window-manager atoms come first, in
// case the test puts a window on the desktop later.
struct PaintingScope
{
    bool atoms = testing_support::ensureWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    orx::KnobBodyCacheUser looks;
};

// An image of w x h pixels over a background, painted by draw at the given scale.
inline juce::Image picture(int w, int h, juce::Colour background, const std::function<void(juce::Graphics&)>& draw,
                           float scale = 1.f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(w) * scale),
                      juce::roundToInt(static_cast<float>(h) * scale), true);
    juce::Graphics g(image);
    if (!background.isTransparent())
        g.fillAll(background);
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

// A component with its children, at scale 1 over a background.
inline juce::Image picture(juce::Component& c, juce::Colour background = juce::Colours::black)
{
    return picture(c.getWidth(), c.getHeight(), background, [&c](juce::Graphics& g) { c.paintEntireComponent(g, true); });
}

inline juce::Colour at(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(static_cast<int>(x), static_cast<int>(y));
}

// Sum of the three colour channels' differences.
inline int difference(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
         + std::abs(a.getBlue() - b.getBlue());
}

// The largest difference of any channel (alpha included) between two pixels, in 8-bit steps.
inline int channelGap(juce::Colour p, juce::Colour q)
{
    return std::max({ std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                      std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha()) });
}

inline int brightness(juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

// How many pixels of an area lie within tolerance of a colour (texts are found this way).
inline int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += difference(image.getPixelAt(x, y), colour) <= tolerance ? 1 : 0;
    return n;
}

// The smallest rectangle holding every pixel of an area within tolerance of a colour; empty when none.
inline juce::Rectangle<int> boundsOfNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                         int tolerance)
{
    juce::Rectangle<int> found;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (difference(image.getPixelAt(x, y), colour) <= tolerance)
                found = found.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : found.getUnion({ x, y, 1, 1 });
    return found;
}

} // namespace paint_probe
