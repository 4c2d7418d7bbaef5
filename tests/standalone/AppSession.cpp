/*
 * Runs the built app as a child process on a virtual X screen and plays it from outside, with
 * pointer input from xdotool and messages sent over Xlib. A driver makes an OwnScreenDriver first,
 * because the DISPLAY and HOME it sets are what later child processes inherit. AppRun then forks
 * the app, and the window it waits for is turned by windowArea and panelOnScreen into screen
 * points to click. Results go through check and expect into one failure count for the whole
 * process, which finish turns into the exit code. Waiting is done by polling against a steady
 * clock, so no wait here depends on the app reporting anything.
 */
#include "AppSession.h"

#include "editor/Layout.h"
#include "factory/FactoryBank.h"
#include "support/ScreenGrab.h"

#include <juce_core/juce_core.h>

#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone_testing
{
namespace
{
using namespace std::chrono_literals;

// The toolkit frames its window itself when no window manager does: a title bar and a border
// around the editor.
constexpr int frameBorder = 4;
constexpr int titleBarHeight = 26;

int failureCount = 0;
juce::File screenshotFile;
XErrorHandler previousErrorHandler = nullptr;

// Returning lets the Xlib call that failed report failure to its caller, so the tree walk goes on
// with the next window. Errors other than BadWindow still reach the handler that was set before.
int skipVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Searches depth first: a child is tested itself before its descendants are, and the first match
// ends the walk. A window that vanished after it was listed makes XQueryTree fail and counts as
// having no match.
Window findWindowUnder(Display* display, Window parent, const std::string& wanted)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // The toolkit names its windows in UTF-8, which XFetchName does not read.
        XTextProperty name {};
        if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr)
        {
            XWindowAttributes attributes {};
            // The length comes from nitems, so the title does not depend on a terminating zero.
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            if (title == wanted && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree(name.value);
        }
        // A window whose own title does not match may still hold the wanted one, for instance as a
        // frame around it.
        if (found == 0)
            found = findWindowUnder(display, children[i], wanted);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}
} // namespace

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    // Flushed line by line, so that the results so far are out even when the driver is killed or
    // hangs.
    std::fflush(stdout);
    if (!ok)
        ++failureCount;
}

int failures() { return failureCount; }

void keepScreenAtFirstFailure(const juce::File& png)
{
    screenshotFile = png;
    // Removed at the start, so that a picture found there afterwards comes from this run.
    screenshotFile.deleteFile();
}

bool expect(bool ok, const std::string& what)
{
    check(ok, what);
    static bool kept = false;
    if (!ok && !kept && screenshotFile != juce::File())
    {
        // Set before the grab: a grab or write that fails is not tried again at a later failure,
        // whose screen would no longer show the first one.
        kept = true;
        const auto image = testing_support::grabScreen({ 0, 0, 1 << 15, 1 << 15 });
        if (image.isValid() && testing_support::writePng(image, screenshotFile))
            std::printf("screen kept in %s\n", screenshotFile.getFullPathName().toRawUTF8());
    }
    return ok;
}

OwnScreenDriver::OwnScreenDriver(int argc, char** argv, const char* name)
{
    if (argc < 3)
    {
        std::printf("usage: %s <standalone app> <screenshot on failure.png>\n", name);
        exit = 2;
        return;
    }
    // A screen of its own: on the shared test display, other test programs' windows would come
    // between the pointer and the app.
    if (!newScreen())
    {
        std::printf("skipped: no virtual screen (Xvfb) could be started\n");
        exit = skipped;
        return;
    }
    passOverVanishedWindows();
    app = argv[1];
    keepScreenAtFirstFailure(juce::File(juce::String(argv[2])));
    home = enterFreshHomeFolder();
    if (home.empty())
        exit = 2;
}

// The connection is closed in the body, before the members go, so the screens end only after it.
// The error code overload keeps a folder that cannot be removed from throwing out of the
// destructor.
OwnScreenDriver::~OwnScreenDriver()
{
    if (display != nullptr)
        XCloseDisplay(display);
    if (!home.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

bool OwnScreenDriver::newScreen()
{
    if (display != nullptr)
        XCloseDisplay(display);
    // Cleared before the attempt, so that a failure below leaves null and not a closed connection
    // that the destructor would close again.
    display = nullptr;
    screens.push_back(std::make_unique<testing_support::PrivateScreen>(1920, 1200));
    if (screens.back()->displayName().empty())
        return false;
    // Set in this process, so that XOpenDisplay(nullptr), xdotool and every app started afterwards
    // use the new screen.
    setenv("DISPLAY", screens.back()->displayName().c_str(), 1);
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

void OwnScreenDriver::endScreen()
{
    if (display != nullptr)
        XCloseDisplay(display);
    display = nullptr;
    // The slot is emptied, which destroys the screen, and stays in the list; newScreen appends
    // after it.
    if (!screens.empty())
        screens.back() = nullptr;
}

int OwnScreenDriver::finish() const
{
    std::printf("%d failed\n", failures());
    // The count itself is no exit code: 256 failures would be cut to 0, and 77 would read as
    // skipped.
    return failures() == 0 ? 0 : 1;
}

// A second call would store skipVanishedWindows as its own predecessor, and an error other than
// BadWindow would then recurse without end.
void passOverVanishedWindows() { previousErrorHandler = XSetErrorHandler(skipVanishedWindows); }

std::string enterFreshHomeFolder()
{
    std::string home = (std::filesystem::temp_directory_path() / "orniva-standalone-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters in place, so home holds the real
    // path afterwards.
    if (mkdtemp(home.data()) == nullptr)
        return {};
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    return home;
}

Window findWindowTitled(Display* display, const std::string& title)
{
    return findWindowUnder(display, DefaultRootWindow(display), title);
}

Window findAppWindow(Display* display) { return findWindowTitled(display, appTitle); }

WindowArea windowArea(Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent window, so the window's own origin is
    // translated to the root to get screen coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool xdotool(const juce::StringArray& args)
{
    juce::StringArray command { "xdotool" };
    command.addArray(args);
    juce::ChildProcess tool;
    return tool.start(command, 0) && tool.waitForProcessToFinish(10000) && tool.getExitCode() == 0;
}

bool click(juce::Point<int> p, int button)
{
    return xdotool({ "mousemove", juce::String(p.x), juce::String(p.y), "click", juce::String(button) });
}

bool drag(juce::Point<int> from, juce::Point<int> to)
{
    bool ok = xdotool({ "mousemove", juce::String(from.x), juce::String(from.y), "mousedown", "1" });
    // For example, a drag from (0, 0) to (100, 0) takes 5 steps, at x 20, 40, 60, 80 and 100. At
    // least one step is made, and the last one lands exactly on the end point.
    const int steps = juce::jmax(1, juce::roundToInt(from.getDistanceFrom(to) / 20.f));
    for (int i = 1; i <= steps && ok; ++i)
    {
        const auto p = from + (to - from) * i / steps;
        ok = xdotool({ "mousemove", juce::String(p.x), juce::String(p.y) });
    }
    // Sent even after a failed move, so that the button is not left pressed for later input.
    return xdotool({ "mouseup", "1" }) && ok;
}

PanelMap::PanelMap() : editor(dynamic_cast<orx::OrnivaEditor*>(processor.createEditor())) { panel().stopTimer(); }

juce::Rectangle<float> PanelMap::areaOf(juce::Component& part) const
{
    return panel().getLocalArea(&part, part.getLocalBounds().toFloat());
}

// Takes the frame off the window. A window at (100, 50) of 1208 by 634 pixels has its panel at
// (104, 80), 1200 by 600 in size. The scale comes from the width alone, and framed checks that the
// height agrees with it to within a pixel. The empty area of a vanished window gives a negative
// width, so framed is false.
PanelOnScreen panelOnScreen(const WindowArea& window)
{
    const int width = window.width - 2 * frameBorder;
    const int height = window.height - titleBarHeight - 2 * frameBorder;
    const double scale = width / static_cast<double>(orx::L::designWidth);
    return { static_cast<double>(window.x + frameBorder), static_cast<double>(window.y + frameBorder + titleBarHeight),
             scale, width > 0 && std::abs(height - orx::L::designHeight * scale) <= 1.0 };
}

bool waitUntilShown(const WindowArea& window, std::chrono::milliseconds lookFirst)
{
    const juce::Rectangle<int> area(window.x, window.y, window.width, window.height);
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 30s;)
    {
        if (testing_support::showsPanelInMiddle(area))
        {
            std::this_thread::sleep_for(lookFirst);
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void nudgePointer()
{
    // The double dash ends the options, so that a negative offset is not taken for one.
    xdotool({ "mousemove_relative", "--", "1", "0" });
    xdotool({ "mousemove_relative", "--", "-1", "0" });
}

// The caller grabs the earlier image before the action that should change it, and of the same
// area; grabbed afterwards, it could already hold the change.
bool waitForScreenChange(juce::Rectangle<int> area, const juce::Image& before, std::chrono::milliseconds timeout)
{
    auto nudged = std::chrono::steady_clock::now();
    for (const auto start = nudged; std::chrono::steady_clock::now() - start < timeout;)
    {
        if (!testing_support::samePixels(testing_support::grabScreen(area), before))
            return true;
        if (std::chrono::steady_clock::now() - nudged > 1s)
        {
            nudgePointer();
            nudged = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

AppRun::AppRun(const std::string& app, const std::string& home, const AppStart& start) : errorFile(start.errorsFile)
{
    std::vector<std::string> command = start.runUnder;
    command.push_back(app);
    std::vector<char*> argv;
    // The pointers refer into the strings of command, which must stay unchanged until execvp. They
    // are gathered before the fork, leaving the child little to do.
    for (auto& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    child = fork();
    if (child == 0)
    {
        // As a start from the desktop has them, however the driver itself was started.
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            ::signal(signalNumber, SIG_DFL);
        // Comes after the defaults, so a signal named in both lists ends up ignored. Ignored
        // signals stay ignored across execvp.
        for (const int signalNumber : start.ignoredSignals)
            ::signal(signalNumber, SIG_IGN);
        if (start.display == AppStart::DisplayVariable::unset)
            unsetenv("DISPLAY");
        if (start.display == AppStart::DisplayVariable::named)
            setenv("DISPLAY", start.displayName.c_str(), 1);
        if (!start.errorsFile.empty())
            if (const int errors = open(start.errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); errors >= 0)
                dup2(errors, STDERR_FILENO);
        setenv("HOME", home.c_str(), 1);
        // Left set, it could lead the app away from the .config folder under home, where
        // settingsFile looks.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_MUSIC_DIR");
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and the buffered output
        // the child copied from the driver; the parent sees an ordinary end with status 127.
        _exit(127);
    }
    // After a failed fork child is -1, which kill would take as every process it may signal.
    // Marked as ended, the run is never signalled.
    ended = child < 0;
}

std::string AppRun::errorOutput() const
{
    return errorFile.empty() ? std::string() : juce::File(errorFile).loadFileAsString().toStdString();
}

juce::File AppRun::seenByTheRun(const juce::File& file) const
{
    return juce::File("/proc/" + juce::String(child) + "/root" + file.getFullPathName());
}

AppRun::~AppRun()
{
    if (!hasEnded())
    {
        kill(child, SIGKILL);
        // Collects the killed child, so that no zombie is left.
        waitpid(child, nullptr, 0);
    }
}

bool AppRun::hasEnded()
{
    // The status can be collected only once, so the end is remembered in ended. Until then the
    // process number stays reserved, which is why signal and the destructor ask here before they
    // use it.
    if (!ended && waitpid(child, &endStatus, WNOHANG) == child)
        ended = true;
    return ended;
}

void AppRun::signal(int signalNumber)
{
    if (!hasEnded())
        kill(child, signalNumber);
}

bool AppRun::waitForEnd(std::chrono::seconds timeout)
{
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < timeout;)
    {
        if (hasEnded())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    // One last look, for an end that came during the final sleep.
    return hasEnded();
}

// Does not look for itself: the end must already have been seen by hasEnded, waitForEnd,
// waitForWindow or closeAndWait.
bool AppRun::endedCleanly() const { return ended && WIFEXITED(endStatus) && WEXITSTATUS(endStatus) == 0; }

std::optional<int> AppRun::exitStatus() const
{
    if (ended && WIFEXITED(endStatus))
        return WEXITSTATUS(endStatus);
    return std::nullopt;
}

// Has meaning only for a run seen to have ended; before that endStatus is still 0 and reads as
// "status 0".
std::string AppRun::howItEnded() const
{
    if (WIFSIGNALED(endStatus))
        return "signal " + std::to_string(WTERMSIG(endStatus));
    return "status " + std::to_string(WEXITSTATUS(endStatus));
}

Window AppRun::waitForWindow(Display* display, std::chrono::seconds timeout)
{
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < timeout;)
    {
        if (hasEnded())
            return 0;
        if (const Window window = findAppWindow(display))
            return window;
        std::this_thread::sleep_for(100ms);
    }
    return 0;
}

namespace
{
void sendClientMessage(Display* display, Window window, const char* type, long data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib buffers requests, and the callers go on to sleep and poll the process; without the
    // flush the message could stay unsent.
    XFlush(display);
}
} // namespace

void nudgeWindow(Display* display, Window window) { sendClientMessage(display, window, "ORNIVA_TEST_NUDGE", 0); }

void sendCloseButton(Display* display, Window window)
{
    // This only asks the app to close. The window stays until the app acts on it, and the app may
    // put up a dialog first.
    sendClientMessage(display, window, "WM_PROTOCOLS", static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)));
}

// Waits for a window of the app's with this title, nudging the app's main window once a second so
// that the toolkit reads the events waiting for it; 0 when none came in time.
Window waitForAppWindowTitled(Display* display, Window appWindow, const std::string& title)
{
    Window found = 0;
    auto nudged = std::chrono::steady_clock::now();
    waitFor([&] {
        if (std::chrono::steady_clock::now() - nudged > 1s)
        {
            nudgeWindow(display, appWindow);
            nudged = std::chrono::steady_clock::now();
        }
        return (found = findWindowTitled(display, title)) != 0;
    }, 30s);
    return found;
}

// Clicks a dialog's button, given from the dialog's middle across and from its bottom up.
void clickButtonOf(Display* display, Window dialog, juce::Point<int> button)
{
    // For a dialog at (700, 400) of 400 by 200 pixels, the button { 80, 29 } is clicked at (980,
    // 571).
    const auto area = windowArea(display, dialog);
    click({ area.x + area.width / 2 + button.x, area.y + area.height - button.y });
}

bool AppRun::closeAndWait(Display* display, Window window, std::chrono::seconds timeout)
{
    sendCloseButton(display, window);

    auto nudged = std::chrono::steady_clock::now();
    for (const auto start = nudged; std::chrono::steady_clock::now() - start < timeout;)
    {
        // Only an end seen during this call counts, so the run must still be going when it is
        // made.
        if (!ended && waitpid(child, &endStatus, WNOHANG) == child)
        {
            ended = true;
            return WIFEXITED(endStatus) && WEXITSTATUS(endStatus) == 0;
        }
        // The toolkit reads its X events only when its connection has bytes to read: an event
        // that a call of its own already took off the connection waits until the next one comes.
        // On a desktop the pointer or another window soon sends one; here nothing else would, so a
        // message the app ignores follows once a second.
        if (std::chrono::steady_clock::now() - nudged > 1s)
        {
            nudgeWindow(display, window);
            nudged = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

juce::File settingsFile(const std::string& home)
{
    return juce::File(home).getChildFile(".config").getChildFile(juce::String(appTitle) + ".settings");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = appTitle;
    options.filenameSuffix = ".settings";
    return options;
}

std::unique_ptr<orx::OrnivaProcessor> savedProcessor(const std::string& home)
{
    juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    juce::MemoryBlock state;
    // A missing value, text that does not decode and an empty state all give null.
    if (!state.fromBase64Encoding(settings.getValue("filterState")) || state.getSize() == 0)
        return nullptr;
    auto processor = std::make_unique<orx::OrnivaProcessor>();
    processor->currentFactory = -2; // shows whether the state was read at all
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    return processor;
}

// The index is not checked: it must lie within the bank, and a negative one would turn into a huge
// size_t.
juce::String factoryName(int index) { return orx::factoryBank()[static_cast<size_t>(index)].name; }

} // namespace standalone_testing
