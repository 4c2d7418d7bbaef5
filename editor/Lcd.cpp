/*
 * Sorts a mouse release by its x alone: in a strip 826 wide, 64 to 762 inclusive counts as a
 * click.
 */
#include "editor/Lcd.h"

namespace orx
{

void Lcd::mouseUp(const juce::MouseEvent& e)
{
    const float x = e.position.x;
    if (x < stepZone)
    {
        if (onStep)
            onStep(-1);
    }
    else if (x > static_cast<float>(getWidth()) - stepZone)
    {
        if (onStep)
            onStep(+1);
    }
    else if (onClick)
        onClick();
}

} // namespace orx
