// However the standalone app ends, the musician's work is there when it starts again, and where it
// cannot be kept the app says so. Each row of the table runs the app on a virtual screen, a JACK
// server and in a home folder of its own, the work made with real mouse events (xdotool): a knob
// turned and the sound stored into a memory. The endings (its window's close button, SIGTERM,
// SIGINT, SIGHUP, its display going away, kill -9 once its settings hold the work, a second
// SIGTERM while it quits, a signal ignored from its start) must bring the work back at a restart,
// and a start without a display must say so and end. The other rows play what a musician meets
// beside them: a settings folder that cannot be written (the app says so and asks before a close
// loses the work, and takes the message off once a write goes through), a sound stored and the app
// killed at once, a state file loaded twice, "Reset to default state" (it asks first, and is
// written at once) and while a write is due, two copies of the app sharing one settings file closed
// in turn, a state saved over a good file on a full file system (the file kept, the failure said),
// a disk whose every flush takes seconds (the panel never waits on it), a settings file that is
// a link into a dotfiles folder (written through, never replaced), flushes that fail once the file
// is in place and then fail outright (the work kept, and said so), a state save failing as a
// signal ends the app (waited for, said, counted in the status), an untouched copy closed after
// another saved (it leaves the other's work), and a state file the app cannot read loaded from a
// fresh start (the settings keep the state it plays). On the first failure the screen
// is kept as a PNG at the path given; what the app showed for the rows that look at it is kept
// beside it.
//   app_endings_driver <standalone app> <screenshot.png> [only the rows whose name holds one of: a|b|...]

#include "AppSession.h"
#include "JackServer.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <vector>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr int memorySlot = 7; // M8
constexpr float cutoffDragPixels = 80.f;
// A stored sound is in the settings within this, or it counts as lost to a kill: a turning knob
// waits a second.
constexpr auto storedWithin = 600ms;
// The toolkit's "Options" button, in the window (its title bar), its menu's items that save a
// state, load one and reset it, and the file box of the toolkit's file chooser (from its bottom),
// all as the toolkit lays them out.
const juce::Point<int> optionsButton { 38, 15 };
const juce::Point<int> saveStateItem { 130, 57 };
const juce::Point<int> loadStateItem { 130, 79 };
const juce::Point<int> resetItem { 130, 112 };
constexpr int chooserFileBoxFromBottom = 63;
// The reset question's "Restaurar", from the dialog's middle across and from its bottom up.
const juce::Point<int> restoreButton { -58, 29 };
const std::string resetQuestionTitle = "Restaurar o estado inicial";
constexpr int stateFileSound = 321; // the factory sound a state file holds

// A JACK client of the driver's own, to see when the app has joined the server. It joins once the
// server runs, which may wait for a server of another program to end (see JackServer::keepStarting):
// many copies of the tests side by side take turns.
constexpr auto serverTurnLimit = 600s;

class JackPeer
{
public:
    explicit JackPeer(JackServer& server)
        : client(server.join("orniva-test-peer-" + std::to_string(getpid()), serverTurnLimit))
    {
    }
    ~JackPeer()
    {
        if (client != nullptr)
            jack_client_close(client);
    }
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    bool joined() const { return client != nullptr; }

    bool hasClient(const std::string& clientName) const
    {
        const char** ports = jack_get_ports(client, ("^" + clientName + ":").c_str(), nullptr, 0);
        const bool any = ports != nullptr && ports[0] != nullptr;
        if (ports != nullptr)
            jack_free(ports);
        return any;
    }

private:
    jack_client_t* client = nullptr;
};

// Where the session presses, in the panel's design units: taken from a panel built here.
struct Targets
{
    juce::Point<float> cutoff, save;
    juce::Point<float> nextSound; // the LCD's right step zone
    juce::Rectangle<float> memoryButton;
    juce::Rectangle<float> lcd;
    juce::Rectangle<float> lcdStatusLine; // the start of its top line, where a message stands
    bool found = false;
};

Targets findTargets()
{
    const PanelMap map;
    Targets t;
    t.save = map.centreOf(map.panel().saveBtn);
    t.memoryButton = map.areaOf(*map.panel().memButtons[memorySlot]);
    t.lcd = map.areaOf(map.panel().lcd);
    t.nextSound = { t.lcd.getRight() - orx::Lcd::stepZone / 2, t.lcd.getCentreY() };
    // Past the step arrow, and short of the mode badge at the right, which a sound changes.
    t.lcdStatusLine = t.lcd.withHeight(22.f).withTrimmedLeft(orx::Lcd::stepZone).withWidth(t.lcd.getWidth() / 2);
    for (auto* knob : map.panel().knobs)
        if (knob->paramId == "cutoff")
        {
            t.cutoff = map.centreOf(knob->slider);
            t.found = true;
        }
    return t;
}

// The work as the app saved it: the sound's cutoff and what the memory holds.
struct Work
{
    juce::String sound, memorySound;
    float cutoff = 0.f, memoryCutoff = -1.f;

    bool operator==(const Work&) const = default;
};

Work workOf(const orx::OrnivaProcessor& p)
{
    Work w;
    w.sound = p.soundName;
    w.cutoff = p.apvts.getRawParameterValue("cutoff")->load();
    const auto& slot = p.memories[static_cast<size_t>(memorySlot)];
    w.memorySound = slot.name;
    if (slot.isFilled())
        w.memoryCutoff = static_cast<float>(slot.state.getChildWithName("PARAMS").getProperty("cutoff", -1.0));
    return w;
}

std::optional<Work> savedWork(const std::string& home)
{
    const auto p = savedProcessor(home);
    if (p == nullptr)
        return std::nullopt;
    return workOf(*p);
}

// The work of the instrument on its defaults, as a reset leaves it.
const Work& defaultWork()
{
    static const Work work = workOf(orx::OrnivaProcessor());
    return work;
}

// The start-up sound's cutoff, which the drag moves away from.
float startupCutoff()
{
    static const float cutoff = [] {
        const orx::OrnivaProcessor p;
        return p.apvts.getRawParameterValue("cutoff")->load();
    }();
    return cutoff;
}

// True when the work is the session's: the cutoff moved, and the memory holds the sound with it.
bool holdsTheSession(const std::optional<Work>& w)
{
    return w.has_value() && w->cutoff != startupCutoff() && w->memorySound == w->sound
           && w->memoryCutoff == w->cutoff;
}

std::string describe(const std::optional<Work>& w)
{
    if (!w.has_value())
        return "no state saved";
    return "sound \"" + w->sound.toStdString() + "\", cutoff " + std::to_string(w->cutoff) + "; M"
           + std::to_string(memorySlot + 1) + " \"" + w->memorySound.toStdString() + "\", cutoff "
           + std::to_string(w->memoryCutoff);
}

// One run of the app, up to its window showing the panel, with its JACK client on the server.
// The client names are another program's again once the app holds its own (see
// JackClientNamesLock).
struct StartedApp
{
    std::unique_ptr<AppRun> run;
    Window window = 0;
    PanelOnScreen screen;
};

std::optional<StartedApp> startApp(OwnScreenDriver& driver, const JackPeer& peer, const std::string& home,
                                   const AppStart& start = {})
{
    StartedApp started;
    {
        const JackClientNamesLock namesLock;
        started.run = std::make_unique<AppRun>(driver.app, home, start);
        started.window = started.run->waitForWindow(driver.display);
        if (!expect(started.window != 0, "the app opens its window"))
            return std::nullopt;
        if (!expect(waitFor([&] { return peer.hasClient(appTitle); }, 60s), "the app joins the JACK server"))
            return std::nullopt;
    }
    const auto area = windowArea(driver.display, started.window);
    started.screen = panelOnScreen(area);
    if (!expect(waitUntilShown(area), "the app shows its panel")
        || !expect(started.screen.framed, "the app's window is the panel in the toolkit's own frame"))
        return std::nullopt;
    return started;
}

// Turns CUTOFF; false when the LCD did not show it.
bool turnCutoff(const StartedApp& app, const Targets& t, float pixels = cutoffDragPixels)
{
    const auto lcd = app.screen.area(t.lcd);
    const auto lcdBefore = testing_support::grabScreen(lcd);
    const auto from = app.screen.at(t.cutoff);
    const auto to = from.translated(0, -juce::roundToInt(pixels));
    // A held knob shows its value on the LCD; a drag the app let pass is made again, as a user
    // would when the knob did not follow.
    bool moved = false;
    for (int attempt = 0; attempt < 2 && !moved; ++attempt)
    {
        drag(from, to);
        moved = waitForScreenChange(lcd, lcdBefore, 5s);
    }
    return expect(moved, "the CUTOFF drag shows on the LCD");
}

// Stores the sound into the memory with SAVE and the memory's button, and waits until the panel
// shows the store made (the LCD leaves the request for a memory, or the button shows the sound; a
// message standing on the LCD may hide the first): what comes next (a signal, a kill) must find the store
// made, as it does for a user who saw it.
void storeIntoMemory(const StartedApp& app, const Targets& t)
{
    const auto lcd = app.screen.area(t.lcd);
    const auto button = app.screen.area(t.memoryButton);
    const auto lcdBefore = testing_support::grabScreen(lcd);
    click(app.screen.at(t.save));
    waitForScreenChange(lcd, lcdBefore, 3s); // SAVE asks for a memory
    // The pointer rests on the button first: the button it lights is not the store.
    const auto onButton = app.screen.at(t.memoryButton.getCentre());
    xdotool({ "mousemove", juce::String(onButton.x), juce::String(onButton.y) });
    std::this_thread::sleep_for(500ms);
    const auto armed = testing_support::grabScreen(lcd);
    const auto buttonBefore = testing_support::grabScreen(button);
    click(onButton);
    auto nudged = std::chrono::steady_clock::now();
    const bool shown = waitFor([&] {
        if (std::chrono::steady_clock::now() - nudged > 1s)
        {
            nudgePointer();
            nudged = std::chrono::steady_clock::now();
        }
        return !testing_support::samePixels(testing_support::grabScreen(lcd), armed)
               || !testing_support::samePixels(testing_support::grabScreen(button), buttonBefore);
    }, 10s);
    expect(shown, "the panel shows the sound stored");
}

// Turns CUTOFF, then stores the sound into the memory.
void makeWork(const StartedApp& app, const Targets& t)
{
    turnCutoff(app, t);
    storeIntoMemory(app, t);
}

// The ways the app ends.
enum class Way
{
    closeButton,
    signal,
    displayGone,
    killAfterWrite, // kill -9, once the settings hold the work
    signalAgainDuringQuit, // the signal, then again every 20 ms until the app has ended
    ignoredFromStart,      // the signal, which the app was started with ignored; then its close button
    displayUnset,          // a start with DISPLAY not set
    displayWithoutServer,  // a start with DISPLAY naming no X server
};

struct Ending
{
    const char* what;
    Way way;
    int signalNumber;
};

const Ending endings[] = {
    { "its window's close button", Way::closeButton, 0 },
    { "SIGTERM", Way::signal, SIGTERM },
    { "SIGINT", Way::signal, SIGINT },
    { "SIGHUP", Way::signal, SIGHUP },
    { "its display going away", Way::displayGone, 0 },
    { "kill -9 once the settings hold the work", Way::killAfterWrite, SIGKILL },
    { "SIGTERM, then again every 20 ms while it quits", Way::signalAgainDuringQuit, SIGTERM },
    { "SIGHUP ignored from its start (nohup), then its close button", Way::ignoredFromStart, SIGHUP },
    { "SIGINT ignored from its start (a script's background job), then its close button", Way::ignoredFromStart,
      SIGINT },
    { "no display: DISPLAY not set", Way::displayUnset, 0 },
    { "no display: DISPLAY naming no X server", Way::displayWithoutServer, 0 },
};

// A second signal during the quit, a signal the user's shell had ignored, and starts without a
// display (these end before any window, so there is no work to keep).

AppStart startFor(const Ending& ending, const std::string& home)
{
    AppStart start;
    if (ending.way == Way::ignoredFromStart)
        start.ignoredSignals = { ending.signalNumber };
    if (ending.way == Way::displayGone)
        start.errorsFile = home + "/app-errors.txt";
    return start;
}

// The files the settings are written through, left beside them when a write was cut short.
juce::Array<juce::File> leftTemporaryFiles(const std::string& home)
{
    return settingsFile(home).getParentDirectory().findChildFiles(juce::File::findFiles, false, "*_temp*");
}

// Sends the signal, and again every 20 ms until the app has ended: a second one while it quits
// must not end it in the midst of writing its settings. True when it ended.
bool signalUntilEnded(AppRun& run, const Ending& ending, const std::string& home)
{
    // The clicks are the app's once its settings hold them: a signal sent before, on a loaded
    // machine, may be read before the clicks are, and the work is then rightly what came first.
    expect(waitFor([&] { return holdsTheSession(savedWork(home)); }, 30s), "the settings hold the work before the signal");
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 60s;)
    {
        if (run.hasEnded())
            break;
        run.signal(ending.signalNumber);
        std::this_thread::sleep_for(20ms);
    }
    if (!run.hasEnded())
        return false;
    expect(run.endedCleanly(), std::string("the app quits cleanly on ") + ending.what + " (" + run.howItEnded() + ")");
    const auto left = leftTemporaryFiles(home);
    expect(left.isEmpty(), "no file the settings were written through is left beside them"
                               + (left.isEmpty() ? std::string() : ": " + left.getFirst().getFileName().toStdString()));
    return true;
}

// Sends the signal the app was started with ignored: it goes on running, and quits cleanly from
// its close button. True when it ended.
bool outlivesIgnoredSignal(OwnScreenDriver& driver, StartedApp& app, const Ending& ending)
{
    app.run->signal(ending.signalNumber);
    // A quit the signal had started would end the app well within this.
    std::this_thread::sleep_for(3s);
    if (!expect(!app.run->hasEnded(), "the app goes on after the signal it was started with ignored ("
                                          + (app.run->hasEnded() ? app.run->howItEnded() : "running") + ")"))
        return true;
    const bool clean = app.run->closeAndWait(driver.display, app.window);
    expect(clean, "then it quits cleanly from its close button ("
                      + (app.run->hasEnded() ? app.run->howItEnded() : "still running") + ")");
    return app.run->hasEnded();
}

// The display name of no X server: beyond the numbers the test screens take.
constexpr const char* displayOfNoServer = ":65000";
// A start that does nothing but say what is missing ends well within this, however loaded the
// machine.
constexpr auto noDisplayEndLimit = 10s;

juce::String savedDeviceType(const std::string& home)
{
    juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    const auto setup = settings.getXmlValue("audioSetup");
    return setup != nullptr ? setup->getStringAttribute("deviceType") : juce::String();
}

// Where no X display can be opened, the app says that it needs one on standard error and ends at
// once with a failure status. Its home first gets settings from a run on the screen, holding a
// JACK device on the running server, as a user's home has them.
void startWithoutDisplay(OwnScreenDriver& driver, const JackPeer& peer, const Ending& ending, const std::string& home)
{
    if (auto earlier = startApp(driver, peer, home))
        expect(earlier->run->closeAndWait(driver.display, earlier->window), "a run on the screen quits cleanly first");
    expect(savedDeviceType(home) == "JACK", "the settings of that run hold a JACK device");

    AppStart start;
    const bool unset = ending.way == Way::displayUnset;
    start.display = unset ? AppStart::DisplayVariable::unset : AppStart::DisplayVariable::named;
    start.displayName = displayOfNoServer;
    start.errorsFile = home + "/errors.txt";
    AppRun run(driver.app, home, start);
    const bool ended = run.waitForEnd(noDisplayEndLimit);
    expect(ended && run.exitStatus().value_or(0) != 0,
           "the app ends with a failure status (" + (ended ? run.howItEnded() : "still running") + ")");
    const auto errors = juce::File(start.errorsFile).loadFileAsString();
    const juce::String said = unset ? "(DISPLAY is not set)" : "(DISPLAY is \"" + juce::String(displayOfNoServer) + "\")";
    expect(errors.contains("needs an X display to run") && errors.contains(said),
           "it says on standard error that it needs an X display " + said.toStdString() + ": "
               + errors.trim().toStdString());
}

// Ends the app in that way; true when it ended.
bool endApp(OwnScreenDriver& driver, StartedApp& app, const Ending& ending, const std::string& home)
{
    switch (ending.way)
    {
        case Way::closeButton: return app.run->closeAndWait(driver.display, app.window) || app.run->hasEnded();
        case Way::displayGone: driver.endScreen(); return app.run->waitForEnd();
        case Way::killAfterWrite:
            expect(waitFor([&] { return holdsTheSession(savedWork(home)); }, 30s),
                   "the settings hold the work while the app runs");
            break;
        case Way::signal: break;
        case Way::signalAgainDuringQuit: return signalUntilEnded(*app.run, ending, home);
        case Way::ignoredFromStart: return outlivesIgnoredSignal(driver, app, ending);
        case Way::displayUnset:
        case Way::displayWithoutServer: return false; // never on a screen: see startWithoutDisplay
    }
    app.run->signal(ending.signalNumber);
    return app.run->waitForEnd();
}

// The work made and the app ended in that way: what its settings hold then.
std::optional<Work> workAfterEnding(OwnScreenDriver& driver, const JackPeer& peer, const Targets& targets,
                                    const Ending& ending, const std::string& home)
{
    auto app = startApp(driver, peer, home, startFor(ending, home));
    if (!app.has_value())
        return std::nullopt;
    makeWork(*app, targets);
    expect(!app->run->hasEnded(), "the app is still running after the work");
    const bool ended = endApp(driver, *app, ending, home);
    expect(ended, std::string("the app ends on ") + ending.what + (ended ? " (" + app->run->howItEnded() + ")" : ""));
    if (ended && (ending.way == Way::closeButton || ending.way == Way::signal))
        expect(app->run->endedCleanly(), std::string("the app quits cleanly on ") + ending.what);
    if (ended && ending.way == Way::displayGone)
    {
        const auto errors = app->run->errorOutput();
        // Where the work is: written as the display went, or as written last when another thread
        // than the message thread found the display gone (the restart below finds it either way).
        expect(errors.find("the X display went away") != std::string::npos
                   && (errors.find("the work is kept in") != std::string::npos
                       || errors.find("the work is as it was last written") != std::string::npos),
               "it says on standard error that its display went away and where the work is kept: " + errors);
    }
    auto work = savedWork(home);
    expect(holdsTheSession(work),
           std::string("the settings hold the turned knob and the stored memory after ") + ending.what + ": " + describe(work));
    return work;
}

// A screen of its own for an app, made the display.
bool newScreenForTheApp(OwnScreenDriver& driver)
{
    return driver.newScreen() && testing_support::ensureWindowManagerAtoms();
}

// Waits until no window of the app's has this title, nudging its main window; false when one
// still had it in time.
bool waitUntilClosed(Display* display, Window appWindow, const std::string& title)
{
    return waitFor([&] {
        nudgeWindow(display, appWindow);
        return findWindowTitled(display, title) == 0;
    }, 30s);
}

// Presses a key in a dialog: a click on its top edge, where it has no control, gives it the
// keyboard first.
void pressKeyIn(Display* display, Window dialog, const char* key)
{
    const auto area = windowArea(display, dialog);
    click({ area.x + area.width / 2, area.y + 6 });
    xdotool({ "key", key });
}

// Kills the app (kill -9) as soon as its settings show what it wrote, or once a stored memory
// would have been written (storedWithin).
template <typename Condition>
void killOnceWritten(AppRun& run, Condition written)
{
    for (const auto start = std::chrono::steady_clock::now();
         !written() && std::chrono::steady_clock::now() - start < storedWithin;)
        std::this_thread::sleep_for(20ms);
    run.signal(SIGKILL);
    run.waitForEnd();
}

// Keeps a picture of a window of the app's, once it had the time to be drawn.
void keepPictureOf(Display* display, Window window, const std::string& png)
{
    std::this_thread::sleep_for(500ms);
    const auto area = windowArea(display, window);
    testing_support::writePng(testing_support::grabScreen({ area.x, area.y, area.width, area.height }), juce::File(png));
}

// Where a row plays: the driver with the app's screen made the display, the panel's targets, a JACK
// server with the driver's client on it, and a home folder of the row's own.
struct RowPlace
{
    OwnScreenDriver& driver;
    const Targets& targets;
    const JackPeer& peer;
    std::string home;
    std::string keepBeside; // where the row keeps what the app showed: this, then a name of its own
};

// Starts the app under the command that arranged its files, its standard error kept in its home
// folder (read back by AppRun::errorOutput). Where the machine cannot arrange them (no command),
// the row is skipped: none.
std::optional<StartedApp> startArrangedApp(RowPlace& place, const std::optional<std::vector<std::string>>& runUnder)
{
    if (!runUnder.has_value())
    {
        std::printf("skipped: this machine mounts no file system of the test's own\n");
        return std::nullopt;
    }
    AppStart start;
    start.errorsFile = place.home + "/app-errors.txt";
    start.runUnder = *runUnder;
    return startApp(place.driver, place.peer, place.home, start);
}

// Closes the app with its window's close button; true when it quit cleanly.
bool closeCleanly(OwnScreenDriver& driver, StartedApp& app, const std::string& what)
{
    const bool clean = app.run->closeAndWait(driver.display, app.window);
    return expect(clean, what + " (" + (app.run->hasEnded() ? app.run->howItEnded() : "still running") + ")");
}

// Starts the app again and closes it: the work it finds must be the work kept.
void restartAndExpect(RowPlace& place, const std::optional<Work>& kept)
{
    auto& driver = place.driver;
    // An app whose display went away starts again on a new one.
    if (driver.display == nullptr && !expect(newScreenForTheApp(driver), "a screen for the restart"))
        return;
    if (auto app = startApp(driver, place.peer, place.home))
    {
        const bool clean = app->run->closeAndWait(driver.display, app->window);
        expect(clean, "the restarted app quits cleanly ("
                          + (app->run->hasEnded() ? app->run->howItEnded() : "still running") + ")");
        const auto second = savedWork(place.home);
        expect(second == kept, "a restart brings the work back: " + describe(second));
    }
}

// A plain ending: the work made, the app ended that way, and a restart brings the work back.
void playEnding(RowPlace& place, const Ending& ending)
{
    if (ending.way == Way::displayUnset || ending.way == Way::displayWithoutServer)
    {
        startWithoutDisplay(place.driver, place.peer, ending, place.home);
        return;
    }
    const auto first = workAfterEnding(place.driver, place.peer, place.targets, ending, place.home);
    if (holdsTheSession(first))
        restartAndExpect(place, first);
}

// How the settings folder is made unwritable: arranged in the home folder before the app starts,
// with the command the app runs under; nothing when the machine cannot have it.
using Unwritable = std::function<std::optional<std::vector<std::string>>(const std::string& home)>;

// The settings folder is a file: nothing can be written under it.
std::optional<std::vector<std::string>> fileWhereTheFolderShouldBe(const std::string& home)
{
    juce::File(home).getChildFile(".config").replaceWithText("a file in the way");
    return std::vector<std::string> {};
}

std::string shellQuoted(const juce::File& file) { return "'" + file.getFullPathName().toStdString() + "'"; }

// The command line that runs the app with a small file system of its own at the folder (a mount
// the app alone sees; see AppRun::seenByTheRun), after the shell commands given, run on it first;
// nothing where this machine mounts no file system of the test's own.
std::optional<std::vector<std::string>> onFileSystemOfItsOwn(const juce::File& folder, const std::string& size,
                                                            const std::string& first = ":")
{
    folder.createDirectory();
    const std::string mount = "mount -t tmpfs -o size=" + size + " tmpfs " + shellQuoted(folder);
    juce::ChildProcess probe;
    if (!probe.start(juce::StringArray { "unshare", "-m", "sh", "-c", mount.c_str() }) || !probe.waitForProcessToFinish(10000)
        || probe.getExitCode() != 0)
        return std::nullopt;
    return std::vector<std::string> { "unshare", "-m", "sh", "-c", mount + " && " + first + " && exec \"$0\"" };
}

// The settings folder is a file system too small for the settings.
std::optional<std::vector<std::string>> fullDisk(const std::string& home)
{
    return onFileSystemOfItsOwn(juce::File(home).getChildFile(".config"), "8k");
}

// How the app is ended once its close asked: the dialog's "Sair sem o trabalho", or SIGTERM (a
// session manager ending it).
enum class AfterTheAsk
{
    quitWithoutTheWork,
    signal,
};

// The work cannot be written: the app says so on the LCD and on standard error (the file and the
// reason), a close asks before it quits without the work, and a quit then ends with a failure
// status.
void playUnwritableSettings(RowPlace& place, const Unwritable& arrange, const std::string& reason, const std::string& name,
                            AfterTheAsk after)
{
    auto& driver = place.driver;
    auto app = startArrangedApp(place, arrange(place.home));
    if (!app.has_value())
        return;
    const auto lcd = app->screen.area(place.targets.lcd);
    testing_support::writePng(testing_support::grabScreen(lcd), juce::File(place.keepBeside + "-" + name + "-lcd.png"));
    makeWork(*app, place.targets);

    sendCloseButton(driver.display, app->window);
    const auto dialogTitle = juce::String::fromUTF8("Trabalho não gravado").toStdString();
    const Window dialogWindow = waitForAppWindowTitled(driver.display, app->window, dialogTitle);
    const bool asked = dialogWindow != 0;
    expect(asked && !app->run->hasEnded(), "a close asks before it quits without the work ("
                                               + (app->run->hasEnded() ? app->run->howItEnded() : "still running") + ")");
    if (asked)
    {
        keepPictureOf(driver.display, dialogWindow, place.keepBeside + "-" + name + "-dialog.png");
        const auto dialog = windowArea(driver.display, dialogWindow);
        if (after == AfterTheAsk::quitWithoutTheWork)
            clickButtonOf(driver.display, dialogWindow, quitWithoutTheWorkButton);
    }
    if (after == AfterTheAsk::signal)
        app->run->signal(SIGTERM);
    const bool ended = app->run->waitForEnd();
    expect(ended && !app->run->endedCleanly() && app->run->howItEnded().rfind("status", 0) == 0,
           "a quit whose last write failed ends with a failure status ("
               + (ended ? app->run->howItEnded() : "still running") + ")");
    const auto errors = app->run->errorOutput();
    const auto said = "\"" + settingsFile(place.home).getFullPathName().toStdString() + "\" could not be written: ";
    const auto at = errors.find(said);
    expect(at != std::string::npos && errors.find(reason, at) != std::string::npos,
           "standard error names the file and the reason (" + reason + ")" + (at == std::string::npos ? ": " + errors : ""));
}

// A sound stored, and the app killed as soon as it could have written it: far sooner than the
// second a turning knob waits.
void playStoreThenKill(RowPlace& place)
{
    auto& driver = place.driver;
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value() || !turnCutoff(*app, place.targets))
        return;
    const bool turned = waitFor([&] {
        const auto w = savedWork(place.home);
        return w.has_value() && w->cutoff != startupCutoff();
    }, 30s);
    expect(turned, "the turned knob is written");
    storeIntoMemory(*app, place.targets);
    killOnceWritten(*app->run, [&] { return holdsTheSession(savedWork(place.home)); });
    const auto work = savedWork(place.home);
    expect(holdsTheSession(work), "the stored memory is written at once: " + describe(work));
    if (holdsTheSession(work))
        restartAndExpect(place, work);
}

// Opens the window's "Options" menu and chooses an item of it.
void chooseFromOptionsMenu(Display* display, Window window, juce::Point<int> item)
{
    const auto area = windowArea(display, window);
    const juce::Rectangle<int> itemArea(area.x + item.x - 20, area.y + item.y - 5, 40, 10);
    const auto before = testing_support::grabScreen(itemArea);
    click({ area.x + optionsButton.x, area.y + optionsButton.y });
    expect(waitForScreenChange(itemArea, before, 30s), "the \"Options\" menu shows");
    std::this_thread::sleep_for(300ms); // drawn whole
    click({ area.x + item.x, area.y + item.y });
}

// Opens the toolkit's file chooser with an item of the window's "Options" menu and picks the file:
// its path typed into the chooser's file box, and Return pressed twice (the path taken, then the
// file chosen). False when the chooser did not show.
bool pickFileThroughMenu(Display* display, Window window, juce::Point<int> item, const std::string& chooserTitle,
                         const juce::File& file)
{
    chooseFromOptionsMenu(display, window, item);
    const Window chooser = waitForAppWindowTitled(display, window, chooserTitle);
    if (chooser == 0)
        return false;
    std::this_thread::sleep_for(500ms); // drawn, the list read
    const auto area = windowArea(display, chooser);
    click({ area.x + area.width / 2, area.y + area.height - chooserFileBoxFromBottom });
    xdotool({ "key", "ctrl+a" });
    xdotool({ "type", "--delay", "20", file.getFullPathName() });
    xdotool({ "key", "Return" });
    std::this_thread::sleep_for(300ms);
    xdotool({ "key", "Return" });
    return true;
}

// Loads a state file through the window's "Options" menu and the toolkit's file chooser.
bool loadStateFile(Display* display, Window window, const juce::File& file)
{
    return pickFileThroughMenu(display, window, loadStateItem, "Load a saved state", file)
           && waitUntilClosed(display, window, "Load a saved state");
}

// A state file as the app saves one, holding the factory sound stateFileSound.
struct StateFile
{
    juce::File file;
    juce::MemoryBlock bytes;
    float cutoff = 0.f;
};

StateFile writeStateFile(const juce::File& file)
{
    orx::OrnivaProcessor inFile;
    inFile.loadFactory(stateFileSound);
    StateFile state { file, {}, inFile.apvts.getRawParameterValue("cutoff")->load() };
    inFile.getStateInformation(state.bytes);
    file.replaceWithData(state.bytes.getData(), state.bytes.getSize());
    return state;
}

// True when the settings hold the state the file holds.
bool settingsHold(const std::string& home, const StateFile& state)
{
    const auto saved = savedProcessor(home);
    return saved != nullptr && saved->currentFactory == stateFileSound
           && saved->apvts.getRawParameterValue("cutoff")->load() == state.cutoff;
}

// A state file, loaded; then a change; then the same file loaded again, and the app killed as soon
// as it could have written it: loading the same file again changes nothing in the settings but the
// state, which must be written at once.
void playSameStateFileTwice(RowPlace& place)
{
    auto& driver = place.driver;
    const auto stateFile = writeStateFile(juce::File(place.home).getChildFile("my sound.state"));
    auto holdsTheFile = [&] { return settingsHold(place.home, stateFile); };
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value())
        return;
    expect(loadStateFile(driver.display, app->window, stateFile.file) && waitFor(holdsTheFile, 30s),
           "the state loaded from the file is written");
    if (!turnCutoff(*app, place.targets))
        return;
    expect(waitFor([&] { return !holdsTheFile(); }, 30s), "the change after it is written");
    const bool loaded = loadStateFile(driver.display, app->window, stateFile.file);
    killOnceWritten(*app->run, [&] { return !loaded || holdsTheFile(); });
    expect(loaded && holdsTheFile(), "the same file loaded again is written at once");
}

// How the question "Reset to default state" asks is answered.
enum class ResetAnswer
{
    restore,          // its "Restaurar"
    cancelWithEscape, // the Escape key
};

// Chooses "Reset to default state" in the window's "Options" menu and answers the question it
// asks first, keeping a picture of it where one is named. False when no question came, or it
// stayed.
bool answerResetQuestion(Display* display, Window window, ResetAnswer answer, const std::string& picture = {})
{
    chooseFromOptionsMenu(display, window, resetItem);
    const Window question = waitForAppWindowTitled(display, window, resetQuestionTitle);
    if (!expect(question != 0, "\"Reset to default state\" asks first (\"" + resetQuestionTitle + "\")"))
        return false;
    if (!picture.empty())
        keepPictureOf(display, question, picture);
    else
        std::this_thread::sleep_for(500ms); // drawn
    if (answer == ResetAnswer::restore)
        clickButtonOf(display, question, restoreButton);
    else
        pressKeyIn(display, question, "Escape");
    return expect(waitUntilClosed(display, window, resetQuestionTitle), "the question goes once answered");
}

bool holdsTheDefaultState(const std::optional<Work>& w) { return w.has_value() && *w == defaultWork(); }

// "Reset to default state" in a run that changed nothing since its start (the work of a run
// before in the settings): cancelled with Escape, it changes nothing; confirmed, the default state
// is written at once, and is there after a kill -9.
void playResetAsksFirst(RowPlace& place)
{
    auto& driver = place.driver;
    if (auto before = startApp(driver, place.peer, place.home))
    {
        makeWork(*before, place.targets);
        closeCleanly(driver, *before, "a run before quits cleanly");
    }
    const auto work = savedWork(place.home);
    if (!expect(holdsTheSession(work), "the run before kept its work: " + describe(work)))
        return;
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value())
        return;
    const auto lcd = app->screen.area(place.targets.lcd);
    const auto lcdBefore = testing_support::grabScreen(lcd);
    if (!answerResetQuestion(driver.display, app->window, ResetAnswer::cancelWithEscape,
                             place.keepBeside + "-reset-question.png"))
        return;
    std::this_thread::sleep_for(3s); // a reset would be written well within this
    const auto afterCancel = savedWork(place.home);
    expect(afterCancel == work, "a reset cancelled keeps the work in the settings: " + describe(afterCancel));
    nudgePointer();
    expect(testing_support::samePixels(testing_support::grabScreen(lcd), lcdBefore),
           "a reset cancelled leaves the panel as it was");

    if (!answerResetQuestion(driver.display, app->window, ResetAnswer::restore))
        return;
    killOnceWritten(*app->run, [&] { return holdsTheDefaultState(savedWork(place.home)); });
    const auto afterReset = savedWork(place.home);
    expect(holdsTheDefaultState(afterReset), "a reset confirmed is written at once: " + describe(afterReset));
}

// "Reset to default state" while a write is due (a knob turned just before), then a change: the
// new processor's work must be written as the first one's was.
void playResetWhileAWriteIsDue(RowPlace& place)
{
    auto& driver = place.driver;
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value() || !turnCutoff(*app, place.targets)
        || !answerResetQuestion(driver.display, app->window, ResetAnswer::restore))
        return;
    expect(waitFor([&] { return holdsTheDefaultState(savedWork(place.home)); }, 30s),
           "the reset processor's state is written");
    std::this_thread::sleep_for(2s); // the write that was due comes and goes
    if (!expect(waitUntilShown(windowArea(driver.display, app->window)), "the new panel shows"))
        return;
    makeWork(*app, place.targets);
    const bool written = waitFor([&] { return holdsTheSession(savedWork(place.home)); }, 30s);
    app->run->signal(SIGKILL);
    app->run->waitForEnd();
    const auto work = savedWork(place.home);
    expect(written && holdsTheSession(work), "the work after the reset is written: " + describe(work));
}

// "Save current state..." over a good state file on a file system that is full: the file stays as
// it was, and the app says so, in an alert and on standard error (the file and the reason). The
// file system is the app's alone, so its files are read as the app sees them.
void playSaveOnFullDisk(RowPlace& place)
{
    auto& driver = place.driver;
    const auto folder = juce::File(place.home).getChildFile("states");
    const auto good = writeStateFile(juce::File(place.home).getChildFile("good.state"));
    const auto target = folder.getChildFile("my sound.state");
    // The good file in place, then a filler taking all the room left.
    const auto fill = "cp " + shellQuoted(good.file) + " " + shellQuoted(target) + " && { head -c 64M /dev/zero > "
                      + shellQuoted(folder.getChildFile("filler")) + " 2>/dev/null; true; }";
    auto app = startArrangedApp(place, onFileSystemOfItsOwn(folder, "1m", fill));
    if (!app.has_value())
        return;
    if (!expect(pickFileThroughMenu(driver.display, app->window, saveStateItem, "Save current state", target),
                "the file chooser \"Save current state\" shows"))
        return;
    const Window replace = waitForAppWindowTitled(driver.display, app->window, "File already exists");
    if (!expect(replace != 0, "the chooser asks before it replaces the file"))
        return;
    std::this_thread::sleep_for(500ms); // drawn
    pressKeyIn(driver.display, replace, "Return");
    const Window failed = waitForAppWindowTitled(driver.display, app->window, "Error whilst saving");
    if (expect(failed != 0, "an alert says that the state could not be saved"))
        keepPictureOf(driver.display, failed, place.keepBeside + "-save-failed-alert.png");
    const auto said = "ORNIVA X: the state could not be saved as \"" + target.getFullPathName().toStdString()
                      + "\": No space left on device. The file there is as it was.";
    expect(waitFor([&] { return app->run->errorOutput().find(said) != std::string::npos; }, 10s),
           "standard error says so: " + app->run->errorOutput());

    juce::MemoryBlock kept;
    app->run->seenByTheRun(target).loadFileAsData(kept);
    expect(kept == good.bytes, "the file there is as it was (" + std::to_string(kept.getSize()) + " bytes of "
                                   + std::to_string(good.bytes.getSize()) + ")");
    const auto left = app->run->seenByTheRun(folder).findChildFiles(juce::File::findFiles, false, "*_temp*");
    expect(left.isEmpty(), "no temporary file is left beside it");
    if (failed != 0)
        pressKeyIn(driver.display, failed, "Return");
    closeCleanly(driver, *app, "then the app quits cleanly");
}

// How long every fsync takes in the run with a slow disk, and how soon a click on the panel must
// show all the same (a panel that waits on the disk shows it a whole fsync later).
constexpr auto slowedFsync = 4s;
constexpr auto clickShownWithin = 1500ms;
constexpr auto clickSpacing = 800ms;
constexpr int nextSoundClicks = 5;

// The app on a disk whose every flush takes seconds: clicks on the LCD's next-sound arrow, one
// every clickSpacing, each show at once; the close waits for the writes, and the settings then
// hold the sound the clicks reached.
void playSlowDisk(RowPlace& place)
{
    auto& driver = place.driver;
    AppStart start;
    start.runUnder = { "env", std::string("LD_PRELOAD=") + SLOW_FSYNC_LIBRARY,
                       "ORNIVA_TEST_FSYNC_DELAY_MS=" + std::to_string(std::chrono::milliseconds(slowedFsync).count()) };
    auto app = startApp(driver, place.peer, place.home, start);
    if (!app.has_value())
        return;
    const auto lcd = app->screen.area(place.targets.lcd);
    const auto next = app->screen.at(place.targets.nextSound);
    for (int i = 1; i <= nextSoundClicks; ++i)
    {
        const auto clicked = std::chrono::steady_clock::now();
        const auto before = testing_support::grabScreen(lcd);
        click(next);
        const bool shown = waitForScreenChange(lcd, before, clickShownWithin);
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count();
        expect(shown, "click " + std::to_string(i) + " on the next-sound arrow shows on the LCD within "
                          + std::to_string(clickShownWithin.count()) + " ms"
                          + (shown ? " (" + std::to_string(tookMs) + " ms)" : ""));
        std::this_thread::sleep_until(clicked + clickSpacing);
    }
    closeCleanly(driver, *app, "the app quits cleanly once its writes are done");
    orx::OrnivaProcessor reached;
    for (int i = 0; i < nextSoundClicks; ++i)
        reached.stepSound(1);
    const auto saved = savedProcessor(place.home);
    expect(saved != nullptr && saved->soundName == reached.soundName,
           "the settings hold the sound the clicks reached (" + reached.soundName.toStdString() + "): "
               + (saved != nullptr ? saved->soundName.toStdString() : "no state"));
}

// A file's place on the disk and when it was last written.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec
               && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stampOf(const juce::File& file)
{
    struct stat info {};
    if (stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { info.st_dev, info.st_ino, info.st_mtim };
}

// How a dotfile manager links the settings file to the file it keeps.
enum class Link
{
    relative,
    absolute,
};

// The settings file a symbolic link to a file in a folder of the home, as a dotfile manager keeps
// it: a start that changes nothing leaves the file untouched, and a change is written through the
// link, which stays a link, with no temporary file left beside either.
void playSettingsBehindALink(RowPlace& place, Link link)
{
    auto& driver = place.driver;
    if (auto before = startApp(driver, place.peer, place.home))
    {
        makeWork(*before, place.targets);
        closeCleanly(driver, *before, "a run before quits cleanly");
    }
    const auto firstWork = savedWork(place.home);
    const auto settings = settingsFile(place.home);
    const auto kept = juce::File(place.home).getChildFile("dotfiles").getChildFile(settings.getFileName());
    kept.getParentDirectory().createDirectory();
    const std::filesystem::path linkPath(settings.getFullPathName().toStdString());
    const std::filesystem::path pointsTo = link == Link::relative
                                               ? std::filesystem::path("../dotfiles") / settings.getFileName().toStdString()
                                               : std::filesystem::path(kept.getFullPathName().toStdString());
    std::error_code failed;
    std::filesystem::rename(linkPath, kept.getFullPathName().toStdString(), failed);
    if (!failed)
        std::filesystem::create_symlink(pointsTo, linkPath, failed);
    if (!expect(!failed && holdsTheSession(firstWork), "the work of a run before, in a file the settings link to"))
        return;
    auto stillALink = [&] {
        std::error_code ignored;
        return std::filesystem::is_symlink(linkPath, ignored)
               && std::filesystem::read_symlink(linkPath, ignored) == pointsTo;
    };

    const auto stamp = stampOf(kept);
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value())
        return;
    std::this_thread::sleep_for(3s); // a write as it starts would be done well within this
    expect(stillALink() && stampOf(kept) == stamp,
           "a start that changes nothing leaves the link and its file as they were");
    turnCutoff(*app, place.targets, 2 * cutoffDragPixels);
    storeIntoMemory(*app, place.targets);
    closeCleanly(driver, *app, "the app quits cleanly");
    expect(stillALink(), "the settings file is still the link");
    const auto work = savedWork(place.home);
    expect(holdsTheSession(work) && work != firstWork, "the file it links to holds the new work: " + describe(work));
    const auto left = leftTemporaryFiles(place.home);
    const auto leftBesideKept = kept.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*_temp*");
    expect(left.isEmpty() && leftBesideKept.isEmpty(), "no temporary file is left beside the link or its file");
}

// The settings cannot be written as the app starts (a file where their folder should be): the LCD
// says so. The musician takes the file away and loads a state through the window's menu (no
// press on the panel, which would end the message): the write goes through, and the message
// goes; a close then quits cleanly with the work kept.
void playFailureGoesOnceWritten(RowPlace& place)
{
    auto& driver = place.driver;
    const auto stateFile = writeStateFile(juce::File(place.home).getChildFile("my sound.state"));
    fileWhereTheFolderShouldBe(place.home);
    AppStart start;
    start.errorsFile = place.home + "/app-errors.txt";
    auto app = startApp(driver, place.peer, place.home, start);
    if (!app.has_value())
        return;
    const auto statusLine = app->screen.area(place.targets.lcdStatusLine);
    expect(waitFor([&] { return app->run->errorOutput().find("could not be written") != std::string::npos; }, 30s),
           "the start's write fails, said on standard error");
    std::this_thread::sleep_for(500ms); // on the LCD
    const auto failureShown = testing_support::grabScreen(statusLine);
    testing_support::writePng(failureShown, juce::File(place.keepBeside + "-failure-shown-lcd.png"));

    juce::File(place.home).getChildFile(".config").deleteFile();
    const bool loaded = loadStateFile(driver.display, app->window, stateFile.file);
    expect(loaded && waitFor([&] { return settingsHold(place.home, stateFile); }, 30s),
           "a state loaded once the file is gone is written");
    expect(waitForScreenChange(statusLine, failureShown, 2s), "the LCD no longer says that the settings were not written");
    testing_support::writePng(testing_support::grabScreen(statusLine),
                              juce::File(place.keepBeside + "-failure-gone-lcd.png"));
    closeCleanly(driver, *app, "the app quits cleanly");
    expect(settingsHold(place.home, stateFile), "the settings hold the state loaded");
}

// Two copies of the app share one settings file: each makes its work, the second is closed first
// and the first last. The copy closed last wins, whatever the other wrote after its last change.
// The app has run before, so that its settings hold all a quit puts in them (the window's place,
// the whole audio device): the first copy's quit changes nothing in them but the state.
void playTwoCopies(RowPlace& place)
{
    auto& driver = place.driver;
    if (auto before = startApp(driver, place.peer, place.home))
        expect(before->run->closeAndWait(driver.display, before->window), "a run before quits cleanly");
    auto first = startApp(driver, place.peer, place.home);
    if (!first.has_value())
        return;
    makeWork(*first, place.targets);
    const bool firstWritten = waitFor([&] { return holdsTheSession(savedWork(place.home)); }, 30s);
    expect(firstWritten, "the first copy's work is written");
    const auto firstWork = savedWork(place.home);

    // The second copy on a screen of its own (the first stays on its own).
    if (!expect(newScreenForTheApp(driver), "a screen for the second copy"))
        return;
    auto second = startApp(driver, place.peer, place.home);
    if (!second.has_value())
        return;
    turnCutoff(*second, place.targets, 2 * cutoffDragPixels);
    storeIntoMemory(*second, place.targets);
    const bool secondWritten = waitFor([&] {
        const auto w = savedWork(place.home);
        return holdsTheSession(w) && w != firstWork;
    }, 30s);
    expect(secondWritten, "the second copy's work is written over the first's");

    expect(second->run->closeAndWait(driver.display, second->window), "the second copy quits cleanly");
    first->run->signal(SIGTERM); // its screen is no longer the display: the system ends it
    expect(first->run->waitForEnd() && first->run->endedCleanly(), "the first copy quits cleanly");
    const auto kept = savedWork(place.home);
    expect(kept == firstWork, "the copy closed last wins: " + describe(kept));
}

// The app run with the flushes of its files slowed (see SlowFsync.cpp) and failing as the file at
// failuresFile says, its standard error kept in its home folder.
AppStart withFlushes(const std::string& home, const juce::File& failuresFile, std::chrono::milliseconds delay)
{
    AppStart start;
    start.errorsFile = home + "/app-errors.txt";
    start.runUnder = { "env", std::string("LD_PRELOAD=") + SLOW_FSYNC_LIBRARY,
                       "ORNIVA_TEST_FSYNC_DELAY_MS=" + std::to_string(delay.count()),
                       "ORNIVA_TEST_FSYNC_FAILURES=" + failuresFile.getFullPathName().toStdString() };
    return start;
}

// Every flush of the settings' folder fails (the files are in place once renamed): the work is
// written all the same, with a warning and no failure. Then every flush fails: the quit's write
// of the same work fails, but the file holds the work, and the quit says so and ends cleanly.
void playFlushesFailAfterTheRename(RowPlace& place)
{
    auto& driver = place.driver;
    // A run before puts all a quit writes into the settings (the audio device among them).
    if (auto before = startApp(driver, place.peer, place.home))
        expect(before->run->closeAndWait(driver.display, before->window), "a run before quits cleanly");
    const auto failures = juce::File(place.home).getChildFile("fsync-failures");
    failures.replaceWithText("folders");
    auto app = startApp(driver, place.peer, place.home, withFlushes(place.home, failures, 0ms));
    if (!app.has_value())
        return;
    makeWork(*app, place.targets);
    expect(waitFor([&] { return holdsTheSession(savedWork(place.home)); }, 30s), "the work is written");
    const auto work = savedWork(place.home);
    expect(waitFor([&] { return app->run->errorOutput().find("it may not outlive a power cut") != std::string::npos; }, 10s),
           "a folder not flushed is said as a warning: " + app->run->errorOutput());
    failures.replaceWithText("all");
    closeCleanly(driver, *app, "a quit whose write of the same work fails ends cleanly: the file holds the work");
    const auto errors = app->run->errorOutput();
    expect(errors.find("could not be written:") == std::string::npos && errors.find("not kept") == std::string::npos
               && errors.find("but it holds this work already. The work is kept.") != std::string::npos,
           "standard error says that the work is kept: " + errors);
    failures.deleteFile();
    if (holdsTheSession(work))
        restartAndExpect(place, work);
}

// "Save current state..." on a disk whose flushes there are slow and fail, and the app ended by a
// signal while the save is being written: the app waits for it, says it, and ends with a failure
// status.
void playStateSaveFailsAsTheAppQuits(RowPlace& place)
{
    auto& driver = place.driver;
    const auto folder = juce::File(place.home).getChildFile("states");
    folder.createDirectory();
    const auto failures = juce::File(place.home).getChildFile("fsync-failures");
    failures.replaceWithText("under:" + folder.getFullPathName());
    auto app = startApp(driver, place.peer, place.home, withFlushes(place.home, failures, 5s));
    if (!app.has_value())
        return;
    const auto target = folder.getChildFile("my sound.state");
    if (!expect(pickFileThroughMenu(driver.display, app->window, saveStateItem, "Save current state", target),
                "the file chooser \"Save current state\" shows"))
        return;
    const bool writing = waitFor([&] { return !folder.findChildFiles(juce::File::findFiles, false, "*_temp*").isEmpty(); }, 30s);
    expect(writing, "the state is being written");
    app->run->signal(SIGTERM);
    const bool ended = app->run->waitForEnd();
    expect(ended && !app->run->endedCleanly() && app->run->howItEnded().rfind("status", 0) == 0,
           "the app ends with a failure status (" + (ended ? app->run->howItEnded() : "still running") + ")");
    const auto said = "ORNIVA X: the state could not be saved as \"" + target.getFullPathName().toStdString()
                      + "\": Input/output error";
    expect(app->run->errorOutput().find(said) != std::string::npos, "standard error says so: " + app->run->errorOutput());
    expect(!target.exists() && folder.findChildFiles(juce::File::findFiles, false, "*").isEmpty(),
           "nothing is left in the folder");
}

// Two copies share the settings: the first is started and never touched, the second makes its work
// and quits, then the first quits: it changed nothing, and leaves the second's work in the file.
void playUntouchedCopyQuitsLast(RowPlace& place)
{
    auto& driver = place.driver;
    if (auto before = startApp(driver, place.peer, place.home))
        expect(before->run->closeAndWait(driver.display, before->window), "a run before quits cleanly");
    auto untouched = startApp(driver, place.peer, place.home);
    if (!untouched.has_value() || !expect(newScreenForTheApp(driver), "a screen for the second copy"))
        return;
    auto working = startApp(driver, place.peer, place.home);
    if (!working.has_value())
        return;
    makeWork(*working, place.targets);
    expect(waitFor([&] { return holdsTheSession(savedWork(place.home)); }, 30s), "the second copy's work is written");
    expect(working->run->closeAndWait(driver.display, working->window), "the second copy quits cleanly");
    const auto work = savedWork(place.home);
    untouched->run->signal(SIGTERM); // its screen is no longer the display: the system ends it
    expect(untouched->run->waitForEnd() && untouched->run->endedCleanly(), "the untouched copy quits cleanly");
    const auto kept = savedWork(place.home);
    expect(holdsTheSession(kept) && kept == work, "the untouched copy leaves the other's work: " + describe(kept));
}

// From a fresh start, a state file the app cannot read is loaded: the settings keep the state the
// app plays, so that the next start finds them readable and puts nothing aside.
void playRefusedStateFromAFreshStart(RowPlace& place)
{
    auto& driver = place.driver;
    const auto broken = juce::File(place.home).getChildFile("broken.state");
    broken.replaceWithText("no state of the instrument's");
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value())
        return;
    const auto statusLine = app->screen.area(place.targets.lcdStatusLine);
    const auto before = testing_support::grabScreen(statusLine);
    expect(loadStateFile(driver.display, app->window, broken), "the state file is chosen");
    expect(waitForScreenChange(statusLine, before, 10s), "the LCD says that the state could not be read");
    std::this_thread::sleep_for(2s); // the load is written at once
    closeCleanly(driver, *app, "the app quits cleanly");
    const auto saved = savedProcessor(place.home);
    expect(saved != nullptr && saved->currentFactory != -2, "the settings hold a state the app reads");
    restartAndExpect(place, savedWork(place.home));
    const auto aside = settingsFile(place.home).getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.unreadable*");
    expect(aside.isEmpty(), "the next start puts nothing aside");
}

struct Row
{
    const char* what;
    std::function<void(RowPlace&)> play;
};

std::vector<Row> rows()
{
    std::vector<Row> table;
    for (const auto& ending : endings)
        table.push_back({ ending.what, [ending](RowPlace& place) { playEnding(place, ending); } });
    table.push_back({ "a file where the settings folder should be", [](RowPlace& place) {
                         playUnwritableSettings(place, fileWhereTheFolderShouldBe, "is a file, not a folder", "folder-is-a-file",
                                                AfterTheAsk::signal);
                     } });
    table.push_back({ "a settings folder on a full disk", [](RowPlace& place) {
                         playUnwritableSettings(place, fullDisk, "No space left on device", "full-disk",
                                                AfterTheAsk::quitWithoutTheWork);
                     } });
    table.push_back({ "a sound stored, then kill -9 at once", playStoreThenKill });
    table.push_back({ "the same state file loaded twice, then kill -9", playSameStateFileTwice });
    table.push_back({ "\"Reset to default state\" while a write is due, then a change, then kill -9", playResetWhileAWriteIsDue });
    table.push_back({ "two copies sharing the settings, closed in turn", playTwoCopies });
    table.push_back({ "\"Save current state...\" over a good file on a full file system", playSaveOnFullDisk });
    table.push_back({ "a disk whose every fsync takes seconds, the next sound clicked", playSlowDisk });
    table.push_back({ "\"Reset to default state\" asked for, cancelled, then confirmed, then kill -9", playResetAsksFirst });
    table.push_back({ "the settings file a relative link into a dotfiles folder",
                      [](RowPlace& place) { playSettingsBehindALink(place, Link::relative); } });
    table.push_back({ "the settings file an absolute link into a dotfiles folder",
                      [](RowPlace& place) { playSettingsBehindALink(place, Link::absolute); } });
    table.push_back({ "a failure to write on the LCD, gone once a write goes through", playFailureGoesOnceWritten });
    table.push_back({ "every folder flush failing after the rename, then every flush at the quit", playFlushesFailAfterTheRename });
    table.push_back({ "\"Save current state...\" failing as a signal ends the app", playStateSaveFailsAsTheAppQuits });
    table.push_back({ "two copies sharing the settings, the untouched one closed last", playUntouchedCopyQuitsLast });
    table.push_back({ "a state file the app cannot read loaded from a fresh start", playRefusedStateFromAFreshStart });
    return table;
}

// One row, with a home folder, a JACK server and a screen of its own.
void runRow(OwnScreenDriver& driver, const Targets& targets, const Row& row, int index, const std::string& keepBeside)
{
    std::printf("== %s\n", row.what);
    const std::string home = driver.home + "/" + std::to_string(index);
    juce::File(home).createDirectory();
    // A server name no other copy of this test uses; the app is started with it too.
    setenv("JACK_DEFAULT_SERVER", ("orniva-test-endings-" + std::to_string(getpid()) + "-" + std::to_string(index)).c_str(), 1);
    JackServer server(home + "/jackd.log", sampleRate);
    const JackPeer peer(server);
    if (!expect(peer.joined(), "the JACK server runs"))
    {
        std::printf("the JACK server's log:\n%s\n", server.log().c_str());
        return;
    }
    // The driver's own toolkit keeps its connection to the first screen: each app runs on another.
    if (!expect(newScreenForTheApp(driver), "a screen for the app"))
        return;
    RowPlace place { driver, targets, peer, home, keepBeside };
    row.play(place);
    driver.endScreen();
}
} // namespace

int main(int argc, char** argv)
{
    OwnScreenDriver driver(argc, argv, "app_endings_driver");
    if (!driver.ready())
        return driver.exitCode();
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();
    if (!expect(xdotool({ "version" }), "xdotool runs (scripts/setup installs it)"))
        return 1;
    const Targets targets = findTargets();
    const auto keepBeside = juce::File(juce::String(argv[2])).getSiblingFile("app-endings").getFullPathName().toStdString();
    if (expect(targets.found, "the panel has the CUTOFF knob"))
    {
        const auto only = juce::StringArray::fromTokens(argc > 3 ? argv[3] : "", "|", "");
        auto chosen = [&](const juce::String& what) {
            return only.isEmpty() || std::any_of(only.begin(), only.end(), [&](const auto& part) { return what.contains(part); });
        };
        const auto table = rows();
        for (size_t index = 0; index < table.size(); ++index)
            if (chosen(table[index].what))
                runRow(driver, targets, table[index], static_cast<int>(index), keepBeside);
    }
    return driver.finish();
}
