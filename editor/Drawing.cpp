#include "editor/Drawing.h"

#include "editor/Palette.h"

#include <cmath>

namespace orx
{

std::uint8_t alphaByte(float alpha)
{
    if (!(alpha > 0.f))
        return 0;
    if (alpha >= 1.f)
        return 255;
    return static_cast<std::uint8_t>(std::lround(alpha * 255.f));
}

void screen(juce::Graphics& g, juce::Rectangle<float> r, float)
{
    g.setColour(col::display);
    g.fillRoundedRectangle(r, 8.f);
}

void glare(juce::Graphics&, juce::Rectangle<float>) {}

void drawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float)
{
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(width));
}

void fillButtonFace(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, bool)
{
    g.setColour(col::btnTop);
    g.fillRoundedRectangle(r, cornerSize);
}

void plate(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    g.setColour(juce::Colour(0xFF26241F));
    g.fillRoundedRectangle(r, cornerSize);
}

void moduleHeader(juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour led)
{
    g.setColour(led);
    g.fillEllipse(r.getX() + 14.f, r.getY() + 16.f, 9.f, 9.f);
    g.setColour(col::label);
    g.drawText(title, juce::Rectangle<float>(r.getX() + 31.f, r.getY() + 10.f, 300.f, 21.f),
               juce::Justification::centredLeft, true);
}

} // namespace orx
