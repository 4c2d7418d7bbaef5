#include "editor/Knob.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <cmath>

namespace orx
{

void Knob::KnobLnf::drawRotarySlider(juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                     float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const juce::Point<float> c(static_cast<float>(width) / 2.f, static_cast<float>(height) / 2.f);
    const float r = size / 2.f;
    g.setColour(col::knurlA);
    g.fillEllipse(c.x - r, c.y - r, size, size);
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    g.setColour(col::ind);
    g.drawLine(c.x, c.y, c.x + r * std::sin(angle), c.y - r * std::cos(angle), 2.f);
}

void Knob::paint(juce::Graphics& g)
{
    g.setColour(col::label);
    g.setFont(Fonts::bold(18.f, 0.02f));
    g.drawFittedText(label, juce::Rectangle<int>(-2, slider.getBottom() - 6, getWidth() + 4, 20),
                     juce::Justification::centredTop, 1, 0.6f);
}

} // namespace orx
