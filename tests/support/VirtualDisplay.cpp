#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace testing_support
{
namespace
{
// Opened once and never closed: the X server forgets atoms when its last client leaves.
Display* connection()
{
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}
} // namespace

bool ensureWindowManagerAtoms()
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    static const bool made = [display] {
        for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom(display, atom, False);
        XSync(display, False);
        return true;
    }();
    return made;
}

} // namespace testing_support
