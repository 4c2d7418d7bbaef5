// However the standalone app ends, the musician's work is there when it starts again, and where it
// cannot be kept the app says so. Each row of the table runs the app on a virtual screen, a JACK
// server and in a home folder of its own, the work made with real mouse events (xdotool): a knob
// turned and the sound stored into a memory. The endings (its window's close button, SIGTERM,
// SIGINT, SIGHUP, its display going away, kill -9 once its settings hold the work, a second
// SIGTERM while it quits, a signal ignored from its start) must bring the work back at a restart,
// and a start without a display must say so and end. The other rows play what a musician meets
// beside them: a settings folder that cannot be written (the app says so and asks before a close
// loses the work), a sound stored and the app killed at once, a state file loaded twice, "Reset to
// default state" while a write is due, and two copies of the app sharing one settings file closed
// in turn. On the first failure the screen is kept as a PNG at the path given; what the app showed
// for the rows that look at it is kept beside it.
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
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
// The toolkit's "Options" button, in the window (its title bar), and the menu's item that resets.
// Its menu's items that load a state and reset it, and the file box of the toolkit's file chooser
// (from its bottom), all as the toolkit lays them out.
const juce::Point<int> optionsButton { 38, 15 };
const juce::Point<int> loadStateItem { 130, 79 };
const juce::Point<int> resetItem { 130, 112 };
constexpr int chooserFileBoxFromBottom = 63;
// The dialog's "Sair sem o trabalho" button: from its middle across, and from its bottom up.
const juce::Point<int> quitWithoutTheWorkButton { 80, 29 };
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
    juce::Rectangle<float> memoryButton;
    juce::Rectangle<float> lcd;
    bool found = false;
};

Targets findTargets()
{
    const PanelMap map;
    Targets t;
    t.save = map.centreOf(map.panel().saveBtn);
    t.memoryButton = map.areaOf(*map.panel().memButtons[memorySlot]);
    t.lcd = map.areaOf(map.panel().lcd);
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

std::optional<Work> savedWork(const std::string& home)
{
    const auto p = savedProcessor(home);
    if (p == nullptr)
        return std::nullopt;
    Work w;
    w.sound = p->soundName;
    w.cutoff = p->apvts.getRawParameterValue("cutoff")->load();
    const auto& slot = p->memories[static_cast<size_t>(memorySlot)];
    w.memorySound = slot.name;
    if (slot.isFilled())
        w.memoryCutoff = static_cast<float>(slot.state.getChildWithName("PARAMS").getProperty("cutoff", -1.0));
    return w;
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

AppStart startFor(const Ending& ending)
{
    AppStart start;
    if (ending.way == Way::ignoredFromStart)
        start.ignoredSignals = { ending.signalNumber };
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
    auto app = startApp(driver, peer, home, startFor(ending));
    if (!app.has_value())
        return std::nullopt;
    makeWork(*app, targets);
    expect(!app->run->hasEnded(), "the app is still running after the work");
    const bool ended = endApp(driver, *app, ending, home);
    expect(ended, std::string("the app ends on ") + ending.what + (ended ? " (" + app->run->howItEnded() + ")" : ""));
    if (ended && (ending.way == Way::closeButton || ending.way == Way::signal))
        expect(app->run->endedCleanly(), std::string("the app quits cleanly on ") + ending.what);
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

// The settings folder is a file system too small for the settings (a mount the app alone sees).
std::optional<std::vector<std::string>> fullDisk(const std::string& home)
{
    const auto folder = juce::File(home).getChildFile(".config");
    folder.createDirectory();
    const std::string mount = "mount -t tmpfs -o size=8k tmpfs '" + folder.getFullPathName().toStdString() + "'";
    juce::ChildProcess probe;
    if (!probe.start(juce::StringArray { "unshare", "-m", "sh", "-c", mount.c_str() }) || !probe.waitForProcessToFinish(10000)
        || probe.getExitCode() != 0)
        return std::nullopt;
    return std::vector<std::string> { "unshare", "-m", "sh", "-c", mount + " && exec \"$0\"" };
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
    const auto runUnder = arrange(place.home);
    if (!runUnder.has_value())
    {
        std::printf("skipped: this machine mounts no file system of the test's own\n");
        return;
    }
    AppStart start;
    start.errorsFile = place.home + "/app-errors.txt";
    start.runUnder = *runUnder;
    auto app = startApp(driver, place.peer, place.home, start);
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
        std::this_thread::sleep_for(500ms); // drawn
        const auto dialog = windowArea(driver.display, dialogWindow);
        testing_support::writePng(testing_support::grabScreen({ dialog.x, dialog.y, dialog.width, dialog.height }),
                                  juce::File(place.keepBeside + "-" + name + "-dialog.png"));
        if (after == AfterTheAsk::quitWithoutTheWork)
            click({ dialog.x + dialog.width / 2 + quitWithoutTheWorkButton.x, dialog.y + dialog.height - quitWithoutTheWorkButton.y });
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
    for (const auto start = std::chrono::steady_clock::now();
         !holdsTheSession(savedWork(place.home)) && std::chrono::steady_clock::now() - start < storedWithin;)
        std::this_thread::sleep_for(20ms);
    app->run->signal(SIGKILL);
    app->run->waitForEnd();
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

// Loads a state file through the window's "Options" menu and the toolkit's file chooser: the file's
// path typed into the chooser's file box, and Return pressed twice (the file chosen, then opened).
bool loadStateFile(Display* display, Window window, const juce::File& file)
{
    chooseFromOptionsMenu(display, window, loadStateItem);
    const Window chooser = waitForAppWindowTitled(display, window, "Load a saved state");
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
    return waitFor([&] {
        nudgeWindow(display, window);
        return findWindowTitled(display, "Load a saved state") == 0;
    }, 30s);
}

// A state file, loaded; then a change; then the same file loaded again, and the app killed as soon
// as it could have written it: loading the same file again changes nothing in the settings but the
// state, which must be written at once.
void playSameStateFileTwice(RowPlace& place)
{
    auto& driver = place.driver;
    const auto stateFile = juce::File(place.home).getChildFile("my sound.state");
    float fileCutoff = 0.f;
    {
        orx::OrnivaProcessor inFile;
        inFile.loadFactory(stateFileSound);
        fileCutoff = inFile.apvts.getRawParameterValue("cutoff")->load();
        juce::MemoryBlock state;
        inFile.getStateInformation(state);
        stateFile.replaceWithData(state.getData(), state.getSize());
    }
    auto holdsTheFile = [&] {
        const auto saved = savedProcessor(place.home);
        return saved != nullptr && saved->currentFactory == stateFileSound
               && saved->apvts.getRawParameterValue("cutoff")->load() == fileCutoff;
    };
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value())
        return;
    expect(loadStateFile(driver.display, app->window, stateFile) && waitFor(holdsTheFile, 30s),
           "the state loaded from the file is written");
    if (!turnCutoff(*app, place.targets))
        return;
    expect(waitFor([&] { return !holdsTheFile(); }, 30s), "the change after it is written");
    const bool loaded = loadStateFile(driver.display, app->window, stateFile);
    for (const auto start = std::chrono::steady_clock::now();
         loaded && !holdsTheFile() && std::chrono::steady_clock::now() - start < storedWithin;)
        std::this_thread::sleep_for(20ms);
    app->run->signal(SIGKILL);
    app->run->waitForEnd();
    expect(loaded && holdsTheFile(), "the same file loaded again is written at once");
}

// "Reset to default state" while a write is due (a knob turned just before), then a change: the
// new processor's work must be written as the first one's was.
void playResetWhileAWriteIsDue(RowPlace& place)
{
    auto& driver = place.driver;
    auto app = startApp(driver, place.peer, place.home);
    if (!app.has_value() || !turnCutoff(*app, place.targets))
        return;
    chooseFromOptionsMenu(driver.display, app->window, resetItem);
    const bool reset = waitFor([&] {
        const auto w = savedWork(place.home);
        return w.has_value() && w->cutoff == startupCutoff() && w->memorySound != w->sound;
    }, 30s);
    expect(reset, "the reset processor's state is written");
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
