/*
 * Turns mouse events into chip clicks: mouseDown arms the chip, and mouseUp calls onClick only if
 * it was armed and the pointer is still inside. Popup clicks go to onRightClick without arming it.
 */
#include "editor/Chip.h"

#include "editor/PopupClick.h"

namespace orx
{

Chip::Chip(const juce::String& chipText) : text(chipText) {}

bool releasedInside(const juce::MouseEvent& e, const juce::Component& c)
{
    const int x = e.getPosition().x;
    const int y = e.getPosition().y;
    return x >= 0 && x < c.getWidth() && y >= 0 && y < c.getHeight();
}

void Chip::mouseDown(const juce::MouseEvent& e)
{
    if (isPopupClick(e))
    {
        if (onRightClick)
            onRightClick(e);
        return;
    }
    pressed = true;
    repaint();
}

void Chip::mouseUp(const juce::MouseEvent& e)
{
    if (!pressed)
        return;
    // Cleared wherever the release lands, so dragging off the chip cancels the click.
    pressed = false;
    repaint();
    if (releasedInside(e, *this) && onClick)
        onClick();
}

void Chip::setLit(bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;
    lit = shouldBeLit;
    repaint();
}

} // namespace orx
