// However the standalone app ends, the musician's work is there when it starts again. For each way
// of ending it (its window's close button, SIGTERM, SIGINT, SIGHUP, its display going away, kill -9
// once its settings hold the work), the app runs on a virtual screen, a JACK server and in a home
// folder of that way's own: a knob is turned and the sound stored into a memory with real mouse
// events (xdotool), the app is ended that way, and a restart must bring both back. On the first
// failure the screen is kept as a PNG at the path given.
//   app_endings_driver <standalone app> <screenshot.png>

#include "AppSession.h"
#include "JackServer.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <jack/jack.h>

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

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr int memorySlot = 7; // M8
constexpr float cutoffDragPixels = 80.f;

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
    juce::Point<float> cutoff, save, memory;
    juce::Rectangle<float> lcd;
    bool found = false;
};

Targets findTargets()
{
    const PanelMap map;
    Targets t;
    t.save = map.centreOf(map.panel().saveBtn);
    t.memory = map.centreOf(*map.panel().memButtons[memorySlot]);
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

// Turns CUTOFF, then stores the sound into the memory with SAVE and the memory's button.
void makeWork(const StartedApp& app, const Targets& t)
{
    const auto lcd = app.screen.area(t.lcd);
    const auto lcdBefore = testing_support::grabScreen(lcd);
    const auto from = app.screen.at(t.cutoff);
    const auto to = from.translated(0, -juce::roundToInt(cutoffDragPixels));
    // A held knob shows its value on the LCD; a drag the app let pass is made again, as a user
    // would when the knob did not follow.
    bool moved = false;
    for (int attempt = 0; attempt < 2 && !moved; ++attempt)
    {
        drag(from, to);
        moved = waitForScreenChange(lcd, lcdBefore, 5s);
    }
    expect(moved, "the CUTOFF drag shows on the LCD");
    click(app.screen.at(t.save));
    click(app.screen.at(t.memory));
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

// One way of ending, with a home folder, a JACK server and a screen of its own.
void runEnding(OwnScreenDriver& driver, const Targets& targets, const Ending& ending, int row)
{
    std::printf("== %s\n", ending.what);
    const std::string home = driver.home + "/" + std::to_string(row);
    juce::File(home).createDirectory();
    // A server name no other copy of this test uses; the app is started with it too.
    setenv("JACK_DEFAULT_SERVER", ("orniva-test-endings-" + std::to_string(getpid()) + "-" + std::to_string(row)).c_str(), 1);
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
    if (ending.way == Way::displayUnset || ending.way == Way::displayWithoutServer)
    {
        startWithoutDisplay(driver, peer, ending, home);
        driver.endScreen();
        return;
    }

    const auto first = workAfterEnding(driver, peer, targets, ending, home);
    // An app whose display went away starts again on a new one.
    const bool restartable = holdsTheSession(first)
                             && (driver.display != nullptr || expect(newScreenForTheApp(driver), "a screen for the restart"));
    if (restartable)
        if (auto app = startApp(driver, peer, home))
        {
            const bool clean = app->run->closeAndWait(driver.display, app->window);
            expect(clean, "the restarted app quits cleanly ("
                              + (app->run->hasEnded() ? app->run->howItEnded() : "still running") + ")");
            const auto second = savedWork(home);
            expect(second == first, "a restart brings the work back: " + describe(second));
        }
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
    if (expect(targets.found, "the panel has the CUTOFF knob"))
        for (size_t row = 0; row < std::size(endings); ++row)
            runEnding(driver, targets, endings[row], static_cast<int>(row));
    return driver.finish();
}
