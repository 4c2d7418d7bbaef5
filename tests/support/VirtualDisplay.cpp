#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdint>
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

bool isWindowViewable(void* nativeWindow)
{
    auto* display = connection();
    if (display == nullptr || nativeWindow == nullptr)
        return false;
    XWindowAttributes attributes {};
    const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(nativeWindow));
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

} // namespace testing_support
