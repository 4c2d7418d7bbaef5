/*
 * Tracks a push button's pressed and lit state, repainting as it changes, and reports clicks
 * through onClick.
 */
#include "editor/PanelButton.h"

#include "editor/Chip.h"

namespace orx
{

PanelButton::PanelButton(const juce::String& labelText, float labelFontSize, juce::Colour labelColour)
    : label(labelText), fontSize(labelFontSize), colour(labelColour)
{
}

void PanelButton::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void PanelButton::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    // The pressed flag is already cleared here, and an empty onClick is simply skipped.
    if (releasedInside(e, *this) && onClick)
        onClick();
}

void PanelButton::setLit(bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

} // namespace orx
