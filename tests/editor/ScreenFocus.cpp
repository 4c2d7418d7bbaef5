/*
 * Opens a connection of its own to the named X screen, focuses the window if it is viewable, and
 * closes the connection again.
 */
#include "ScreenFocus.h"

#include <X11/Xlib.h>

namespace editor_testing
{

bool focusWindowOnScreen(const std::string& screen, void* windowHandle)
{
    Display* display = XOpenDisplay(screen.c_str());
    if (display == nullptr)
        return false;
    const auto window = reinterpret_cast<Window>(windowHandle);
    XWindowAttributes attributes {};
    const bool shown = XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    // The X server answers a focus request for an unviewable window with a BadMatch error.
    if (shown)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return shown;
}

} // namespace editor_testing
