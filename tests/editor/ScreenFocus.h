#pragma once

#include <string>

namespace editor_testing
{

// Gives a window of the X screen named screen (":N") the keyboard focus, as a window manager
// would on a click: the virtual display has none, and key events go to the focused window. True
// once the window is on that screen, shown, and focused.
bool focusWindowOnScreen(const std::string& screen, void* windowHandle);

} // namespace editor_testing
