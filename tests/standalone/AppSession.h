#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/VirtualDisplay.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// What the programs that drive the built standalone app share: starting it with a home folder of
// its own, finding its window on the test display, closing it as a window manager would, and
// reading what it saved. The display has no window manager, so a driver makes the window
// manager's atoms (testing_support::ensureWindowManagerAtoms) before the app's window appears.
namespace standalone_testing
{

constexpr int skipped = 77; // ctest's code for a test that could not run here (no display)
inline const char* const appTitle = "ORNIVA X";

// What a driver that plays the app on a screen of its own starts from, made first in main: its
// arguments (the app, and where the screen is kept at the first failure), a virtual screen made
// the display, a connection to it and a fresh home folder. When one of them cannot be had,
// ready() is false and main returns exitCode() (skipped where no screen can be made). finish()
// prints the count of failures and gives main's exit code; the connection is closed and the home
// folder removed when the driver start goes.
class OwnScreenDriver
{
public:
    OwnScreenDriver(int argc, char** argv, const char* name);
    ~OwnScreenDriver();
    OwnScreenDriver(const OwnScreenDriver&) = delete;
    OwnScreenDriver& operator=(const OwnScreenDriver&) = delete;

    bool ready() const { return exit < 0; }
    int exitCode() const { return exit; }
    int finish() const;

    // A new screen, made the display, with the connection moved to it; false when it cannot be
    // had. The screens before it stay until the driver ends.
    bool newScreen();
    // Ends the current screen, as an X server that goes away does: the connection is closed first,
    // and whatever else runs on the screen loses its display.
    void endScreen();

    Display* display = nullptr;
    std::string app;
    std::string home;

private:
    std::vector<std::unique_ptr<testing_support::PrivateScreen>> screens;
    int exit = -1;
};

// Waits until the condition holds; false when it did not in time.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds timeout)
{
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < timeout;)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Prints "ok: what" or "FAILED: what" and counts the failures.
void check(bool ok, const std::string& what);
int failures();

// Where expect() keeps the screen as a PNG at the first failure; an older file there is removed.
void keepScreenAtFirstFailure(const juce::File& png);
// check(), keeping the screen at the first failure (see keepScreenAtFirstFailure).
bool expect(bool ok, const std::string& what);

// Other test programs share the display and close their windows while a driver walks the window
// tree: a window gone between the listing and the query is not the app's. Xlib's own handler
// would end the driver on it and leave the app running; call this once, first.
void passOverVanishedWindows();

// A fresh folder under the temporary folder, made the home of this program and of the apps it
// starts (HOME points at it, XDG_MUSIC_DIR is unset); empty when it could not be made. Removed by
// the caller.
std::string enterFreshHomeFolder();

// The mapped window with this title (UTF-8) on the display, or 0.
Window findWindowTitled(Display* display, const std::string& title);
// The mapped window titled "ORNIVA X" on the display, or 0.
Window findAppWindow(Display* display);

// Where a window is on the screen and how big it is.
struct WindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};
WindowArea windowArea(Display* display, Window window);

// Runs xdotool with these arguments (real X input on the display); true when it did so.
bool xdotool(const juce::StringArray& args);

// A left click (or another button's) at a point of the screen.
bool click(juce::Point<int> p, int button = 1);
// A press, a move in steps of 20 pixels, a release.
bool drag(juce::Point<int> from, juce::Point<int> to);

// A panel built here from the same code as the app's, its timer stopped: where its parts are, in
// the panel's design units.
class PanelMap
{
public:
    PanelMap();

    orx::Panel& panel() const { return *editor->panel; }
    juce::Rectangle<float> areaOf(juce::Component& part) const;
    juce::Point<float> centreOf(juce::Component& part) const { return areaOf(part).getCentre(); }

private:
    orx::OrnivaProcessor processor;
    std::unique_ptr<orx::OrnivaEditor> editor;
};

// Maps the panel's design units to screen pixels in the app's window.
struct PanelOnScreen
{
    double x = 0, y = 0, scale = 0;
    // False when the window is not the panel in the toolkit's own frame: the map is then wrong.
    bool framed = false;

    juce::Point<int> at(juce::Point<float> design) const
    {
        return { juce::roundToInt(x + design.x * scale), juce::roundToInt(y + design.y * scale) };
    }
    juce::Rectangle<int> area(juce::Rectangle<float> design) const
    {
        return { at(design.getTopLeft()), at(design.getBottomRight()) };
    }
};
PanelOnScreen panelOnScreen(const WindowArea& window);

// Waits until the app's window shows its panel (most pixels of a patch in its middle lit), then
// a moment more, as a user looks before the first click: an app still starting up may drop the
// first input. False when the panel did not show in time.
bool waitUntilShown(const WindowArea& window, std::chrono::milliseconds lookFirst = std::chrono::seconds(1));

// Moves the pointer a pixel and back, as a resting hand does. The toolkit reads its X events only
// when its connection has bytes to read, and an event one of its own round trips already took off
// the connection waits for the next one (see AppRun::closeAndWait): this sends one.
void nudgePointer();

// Waits until an area of the screen shows something other than it did, nudging the pointer once
// a second; false when it did not change in time.
bool waitForScreenChange(juce::Rectangle<int> area, const juce::Image& before, std::chrono::milliseconds timeout);

// Sends the app's window a message it ignores: the toolkit then reads the events waiting on its
// connection (see AppRun::closeAndWait).
void nudgeWindow(Display* display, Window window);

// Sends what a window manager sends when the user clicks the window's close button.
void sendCloseButton(Display* display, Window window);

// Waits for a window of the app's with this title, nudging the app's main window once a second so
// that the toolkit reads the events waiting for it; 0 when none came in time.
Window waitForAppWindowTitled(Display* display, Window appWindow, const std::string& title);

// Clicks a dialog's button, given from the dialog's middle across and from its bottom up.
void clickButtonOf(Display* display, Window dialog, juce::Point<int> button);
// "Sair sem o trabalho" of the dialog a close shows when the work could not be written.
inline const juce::Point<int> quitWithoutTheWorkButton { 80, 29 };

// How a run of the app starts where it differs from a start from the desktop.
struct AppStart
{
    // Signals the app starts with ignored, as nohup leaves SIGHUP and a script's background job
    // SIGINT.
    std::vector<int> ignoredSignals;
    enum class DisplayVariable
    {
        driversOwn,
        unset,
        named, // displayName, which may name no server
    } display = DisplayVariable::driversOwn;
    std::string displayName;
    // Where the app's standard error goes, when not to the driver's (read back by errorOutput).
    std::string errorsFile;
    // A command line the app is run under (e.g. a shell that mounts a file system first); the
    // app's path is its last argument.
    std::vector<std::string> runUnder;
};

// One run of the app, started with HOME at the given folder. A run still going when it is
// destroyed is killed.
class AppRun
{
public:
    AppRun(const std::string& app, const std::string& home, const AppStart& start = {});
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Waits for the app's window; 0 when it did not appear in time or the app ended first.
    Window waitForWindow(Display* display, std::chrono::seconds timeout = std::chrono::seconds(60));
    // Sends what a window manager sends when the user clicks the close button, then waits for the
    // app to end; true when it ended by itself with status 0.
    bool closeAndWait(Display* display, Window window, std::chrono::seconds timeout = std::chrono::seconds(60));
    // Sends the app a signal, as a terminal, a session manager or kill does.
    void signal(int signalNumber);
    // Waits for the app to end, however it does; false when it still runs at the time-out.
    bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(60));
    bool hasEnded();
    // True when the run ended by itself with status 0.
    bool endedCleanly() const;
    // The status an ended run exited with; none when a signal ended it.
    std::optional<int> exitStatus() const;
    // How an ended run ended ("status 0", "signal 11"), for a failure's message.
    std::string howItEnded() const;
    // What the app wrote on standard error so far (with AppStart::errorsFile).
    std::string errorOutput() const;
    // A path as the run sees it, through its own mounts (see AppStart::runUnder): the same file
    // seen from its root. Only while it runs.
    juce::File seenByTheRun(const juce::File& file) const;

private:
    pid_t child = -1;
    std::string errorFile;
    bool ended = false;
    int endStatus = 0;
};

// The app's settings file in a home folder, and the processor state it keeps, restored into a
// fresh processor (null when there is none).
juce::File settingsFile(const std::string& home);
juce::PropertiesFile::Options settingsOptions();
std::unique_ptr<orx::OrnivaProcessor> savedProcessor(const std::string& home);

juce::String factoryName(int index);

} // namespace standalone_testing
