#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support
{

// The virtual display has no window manager, so the atoms a window manager would have made are
// missing, and the toolkit then sets properties named by atom 0 on its windows, which the X server
// rejects (BadAtom). Makes them on the display DISPLAY names, once for each display, before a
// window goes on its desktop, and keeps the connection open, so they live as long as the test
// program. False without a display.
bool ensureWindowManagerAtoms();

// A virtual X screen of its own size, for what depends on the screen (the window's first size):
// an Xvfb server on a display number the server picks itself, so parallel test programs never
// collide, ended with this object. The name is empty when no server could be started.
class PrivateScreen
{
public:
    PrivateScreen(int width, int height);
    ~PrivateScreen();
    PrivateScreen(const PrivateScreen&) = delete;
    PrivateScreen& operator=(const PrivateScreen&) = delete;

    // ":N", for the DISPLAY of a program run on this screen.
    const std::string& displayName() const { return name; }

private:
    pid_t server = -1;
    std::string name;
};

} // namespace testing_support
