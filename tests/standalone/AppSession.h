#pragma once

#include "processor/PluginProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>

// What the programs that drive the built standalone app share: starting it with a home folder of
// its own, finding its window on the test display, closing it as a window manager would, and
// reading what it saved. The display has no window manager, so a driver makes the window
// manager's atoms (testing_support::ensureWindowManagerAtoms) before the app's window appears.
namespace standalone_testing
{

constexpr int skipped = 77; // ctest's code for a test that could not run here (no display)
inline const char* const appTitle = "ORNIVA X";

// Prints "ok: what" or "FAILED: what" and counts the failures.
void check(bool ok, const std::string& what);
int failures();

// Other test programs share the display and close their windows while a driver walks the window
// tree: a window gone between the listing and the query is not the app's. Xlib's own handler
// would end the driver on it and leave the app running; call this once, first.
void passOverVanishedWindows();

// A fresh folder under the temporary folder, made the home of this program and of the apps it
// starts (HOME points at it, XDG_MUSIC_DIR is unset); empty when it could not be made. Removed by
// the caller.
std::string enterFreshHomeFolder();

// The mapped window titled "ORNIVA X" on the display, or 0.
Window findAppWindow(Display* display);

// Where a window is on the screen and how big it is.
struct WindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};
WindowArea windowArea(Display* display, Window window);

// One run of the app, started with HOME at the given folder. A run still going when it is
// destroyed is killed.
class AppRun
{
public:
    AppRun(const std::string& app, const std::string& home);
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Waits for the app's window; 0 when it did not appear in time or the app ended first.
    Window waitForWindow(Display* display, std::chrono::seconds timeout = std::chrono::seconds(60));
    // Sends what a window manager sends when the user clicks the close button, then waits for the
    // app to end; true when it ended by itself with status 0.
    bool closeAndWait(Display* display, Window window, std::chrono::seconds timeout = std::chrono::seconds(60));
    bool hasEnded();

private:
    pid_t child = -1;
    bool ended = false;
};

// The app's settings file in a home folder, and the processor state it keeps, restored into a
// fresh processor (null when there is none).
juce::File settingsFile(const std::string& home);
juce::PropertiesFile::Options settingsOptions();
std::unique_ptr<orx::OrnivaProcessor> savedProcessor(const std::string& home);

juce::String factoryName(int index);

} // namespace standalone_testing
