#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

// The click that opens a context menu: the right button, or any press with Control held. The
// toolkit's own test knows only the right button on Linux.
inline bool isPopupClick(const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

inline bool isPopupClick(const juce::MouseEvent& e) { return isPopupClick(e.mods); }

} // namespace orx
