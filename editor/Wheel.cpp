#include "editor/Wheel.h"

namespace orx
{

Wheel::Wheel(const juce::String& labelText, bool isBipolar) : bipolar(isBipolar), label(labelText) {}

// The wheel can go while the mouse holds it (the editor closes under it); no mouse-up follows,
// and the pitch would stay bent until the next pitch-bend message.
Wheel::~Wheel()
{
    if (dragging)
        letGo();
}

void Wheel::mouseDown(const juce::MouseEvent& e)
{
    dragging = true;
    valueAtDown = value;
    yAtDown = e.position.y;
}

void Wheel::mouseDrag(const juce::MouseEvent& e)
{
    const float travel = static_cast<float>(getHeight() - 40);
    float v = (yAtDown - e.position.y) / travel * (bipolar ? 2.f : 1.f) + valueAtDown;
    v = bipolar ? juce::jlimit(-1.f, 1.f, v) : juce::jlimit(0.f, 1.f, v);
    value = v;
    if (onChange)
        onChange(v);
    repaint();
}

void Wheel::mouseUp(const juce::MouseEvent&)
{
    if (letGo())
        repaint();
}

bool Wheel::letGo()
{
    dragging = false;
    if (!bipolar)
        return false;
    value = 0.f;
    if (onChange)
        onChange(0.f);
    return true;
}

} // namespace orx
