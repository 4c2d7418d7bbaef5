#pragma once

namespace testing_support
{

// The virtual display has no window manager, so the atoms a window manager would have made are
// missing, and the toolkit then sets properties named by atom 0 on its windows, which the X server
// rejects (BadAtom). Makes them on the display before the first window goes on the desktop and
// keeps the connection open, so they live as long as the test program. False without a display.
bool ensureWindowManagerAtoms();

} // namespace testing_support
