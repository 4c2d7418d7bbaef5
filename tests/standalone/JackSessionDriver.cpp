// The standalone app on a JACK server, started for the first time: a server of this driver's own
// (the dummy back end, no sound card) runs beside the app, which has a virtual screen and a home
// folder of its own. The app must play through the server as a client named after it with two
// outputs, and a key pressed on its on-screen keyboard must reach them: a client here records
// them. (The toolkit's JACK device carries no MIDI, so the note is played as a user plays it, with
// real X input through xdotool.) Then the server stops: the app must say so on its LCD, stay up,
// keep its work and quit cleanly when its window is closed, with its settings written. Started
// again with those settings on a server started anew, it plays through it again. Each start must
// cost its server one activation of the app's client (each one rebuilds the server's graph, and a
// recording beside the app may lose cycles meanwhile) and one look for servers (a short-lived
// client of the toolkit's): the server's log says each. On a failure the screen is kept as a PNG
// at the path given.

#include "AppSession.h"
#include "JackServer.h"
#include "editor/PluginEditor.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

const std::string appClient = appTitle; // the app's JACK client goes by its name
const std::string scanningClient = "JuceJackDummy"; // the toolkit's, opened to look for servers
const std::vector<std::string> appPorts { appClient + ":out_1", appClient + ":out_2" };
constexpr int sampleRate = 48000;
constexpr float silentLevel = 1e-4f; // the idle synth's output stays below this
constexpr float heardLevel = 1e-2f;  // a played note goes above this (-40 dB)

Display* display = nullptr;

// A JACK client that records the loudest sample of its two inputs since it was last reset.
class Recorder
{
public:
    // Joins the server once it runs.
    explicit Recorder(JackServer& server)
    {
        // A name of its own: see JackClientNamesLock.
        client = server.join("orniva-test-recorder-" + std::to_string(getpid()), 120s);
        if (client == nullptr)
            return;
        for (size_t i = 0; i < inputs.size(); ++i)
            inputs[i] = jack_port_register(client, ("in_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput, 0);
        jack_set_process_callback(client, process, this);
        jack_activate(client);
    }

    ~Recorder()
    {
        if (client != nullptr)
            jack_client_close(client);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    jack_client_t* jack() const { return client; }

    // All ports of a client.
    std::vector<std::string> portsOf(const std::string& clientName) const
    {
        std::vector<std::string> names;
        if (const char** ports = jack_get_ports(client, ("^" + clientName + ":").c_str(), nullptr, 0))
        {
            for (const char** port = ports; *port != nullptr; ++port)
                names.emplace_back(*port);
            jack_free(ports);
        }
        return names;
    }

    bool isConnected(const std::string& port) const
    {
        const jack_port_t* p = jack_port_by_name(client, port.c_str());
        return p != nullptr && jack_port_connected(p) > 0;
    }

    // Connects these two outputs to the recorder's inputs.
    bool listenTo(const std::vector<std::string>& outputs)
    {
        bool ok = outputs.size() == inputs.size();
        for (size_t i = 0; i < inputs.size() && ok; ++i)
        {
            const int error = jack_connect(client, outputs[i].c_str(), jack_port_name(inputs[i]));
            ok = error == 0 || error == EEXIST;
        }
        return ok;
    }

    // Starts a new recording and waits until the process thread took it up.
    bool reset()
    {
        resetAsked = true;
        return waitFor([this] { return !resetAsked.load(); }, 30s);
    }

    // Waits until this much audio went by since the reset: the server's clock, not the wall's.
    bool waitForSeconds(int seconds) const
    {
        return waitFor([this, seconds] { return frames.load() >= static_cast<long long>(seconds) * sampleRate; }, 60s);
    }

    float peak() const { return loudest.load(); }

private:
    static int process(jack_nframes_t count, void* self)
    {
        auto& recorder = *static_cast<Recorder*>(self);
        if (recorder.resetAsked.load())
        {
            recorder.loudest = 0.f;
            recorder.frames = 0;
            recorder.resetAsked = false;
        }
        float loudest = recorder.loudest.load();
        for (auto* port : recorder.inputs)
        {
            const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, count));
            for (jack_nframes_t i = 0; i < count; ++i)
                loudest = std::max(loudest, std::abs(samples[i]));
        }
        recorder.loudest = loudest;
        recorder.frames += count;
        return 0;
    }

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> inputs {};
    std::atomic<bool> resetAsked { false };
    std::atomic<float> loudest { 0.f };
    std::atomic<long long> frames { 0 };
};

// Where the session presses, in the panel's design units: taken from a panel built here.
struct Targets
{
    juce::Point<float> key;      // low on the white key an octave above the keyboard's first
    juce::Point<float> nextSound; // the LCD's right step zone
    juce::Rectangle<float> lcd;
    bool found = false;
};

Targets findTargets()
{
    orx::OrnivaProcessor proc;
    std::unique_ptr<orx::OrnivaEditor> editor(dynamic_cast<orx::OrnivaEditor*>(proc.createEditor()));
    auto& panel = *editor->panel;
    panel.stopTimer();
    auto& keys = panel.keys;
    const float whiteWidth = static_cast<float>(keys.getWidth()) / orx::Keys::whiteKeys;
    const juce::Point<float> onKeys(7.5f * whiteWidth, 0.85f * static_cast<float>(keys.getHeight()));
    Targets t;
    t.key = panel.getLocalPoint(&keys, onKeys);
    t.lcd = panel.getLocalArea(&panel.lcd, panel.lcd.getLocalBounds().toFloat());
    t.nextSound = panel.getLocalPoint(&panel.lcd, juce::Point<float>(static_cast<float>(panel.lcd.getWidth())
                                                                          - orx::Lcd::stepZone / 2.f,
                                                                      static_cast<float>(panel.lcd.getHeight()) / 2.f));
    t.found = keys.noteAt(onKeys) == keys.baseNote + 12;
    return t;
}

juce::String str(int v) { return juce::String(v); }

// The lines of a verbose server's log that say this step of the named client.
int stepsInLog(const std::string& log, const std::string& step, const std::string& clientName)
{
    const std::string ending = "name = " + clientName;
    int count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(step) != std::string::npos && line.size() >= ending.size()
            && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            ++count;
    return count;
}

// A start, once the app plays, has activated the app's client once and looked for servers once.
void expectJoinedOnce(const JackServer& server, const std::string& start)
{
    const auto log = server.log();
    const int activations = stepsInLog(log, "JackEngine::ClientActivate ", appClient);
    const int looks = stepsInLog(log, "JackEngine::ClientExternalOpen: ", scanningClient);
    expect(activations == 1,
           start + " activates the app's client once (activations: " + std::to_string(activations) + ")");
    expect(looks == 1, start + " looks for servers once (looks: " + std::to_string(looks) + ")");
}

// Presses the key and holds it until the recorder hears it; false when it did not. A press the
// app let pass is made again, as a user would when nothing sounded.
bool playNote(const PanelOnScreen& screen, const Targets& t, Recorder& recorder)
{
    const auto key = screen.at(t.key);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        xdotool({ "mousemove", str(key.x), str(key.y), "mousedown", "1" });
        const bool heard = waitFor([&] { return recorder.peak() > heardLevel; }, 15s);
        xdotool({ "mouseup", "1" });
        if (heard)
            return true;
        std::printf("note: the key press was not heard (loudest %g)\n", static_cast<double>(recorder.peak()));
    }
    return false;
}

// The session, from the app's window on. The recorder is closed before the server stops.
void playSession(AppRun& run, Window window, const Targets& t, JackServer& server, std::unique_ptr<Recorder> recorder,
                 std::unique_ptr<JackClientNamesLock> namesLock, const std::string& home)
{
    const auto area = windowArea(display, window);
    const auto screen = panelOnScreen(area);
    if (!expect(waitUntilShown(area), "the app shows its panel")
        || !expect(screen.framed, "the app's window is the panel in the toolkit's own frame"))
        return;

    // The app joins the server on its first start: a client named after it, two outputs, which
    // it connects to the server's playback ports once it plays.
    const bool playing = waitFor([&] { return recorder->isConnected(appPorts[0]) && recorder->isConnected(appPorts[1]); },
                                 60s);
    namesLock = nullptr; // the app has opened its clients
    expect(playing, "the app plays through the JACK server as the client \"" + appClient + "\"");
    expectJoinedOnce(server, "a first start");
    expect(recorder->portsOf(appClient) == appPorts, "the app's client has its two outputs and nothing else");
    if (!playing || !expect(recorder->listenTo(appPorts), "the recorder listens to the app's outputs"))
        return;
    expect(recorder->reset() && recorder->waitForSeconds(1) && recorder->peak() < silentLevel,
           "the app is silent before a note is played");
    expect(playNote(screen, t, *recorder), "a key pressed on the app's keyboard is heard at its outputs");
    recorder = nullptr;

    // Some work: the next sound, chosen on the LCD.
    const auto lcdBefore = testing_support::grabScreen(screen.area(t.lcd));
    const auto next = screen.at(t.nextSound);
    xdotool({ "mousemove", str(next.x), str(next.y), "click", "1" });
    expect(waitForScreenChange(screen.area(t.lcd), lcdBefore, 30s), "the LCD shows the next sound");

    // The server goes away.
    const auto lcdPlaying = testing_support::grabScreen(screen.area(t.lcd));
    expect(server.stop(), "the JACK server stops");
    expect(waitForScreenChange(screen.area(t.lcd), lcdPlaying, 30s), "the LCD says that the JACK server stopped");
    if (!expect(!run.hasEnded(), "the app is still running without its server"))
        std::printf("the app ended with %s\n", run.howItEnded().c_str());
    expect(run.closeAndWait(display, window), "the app quits cleanly when its window is closed");

    const auto saved = savedProcessor(home);
    expect(saved != nullptr && saved->currentFactory == 1 && saved->soundName == factoryName(1),
           "the settings file holds the app's work: the sound chosen");
    const juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    const auto device = settings.getXmlValue("audioSetup");
    expect(device != nullptr && device->getStringAttribute("deviceType") == "JACK",
           "the settings keep JACK as the app's audio device");
}

// A start with the settings of the session before (JACK chosen), on a server started anew.
void startAgain(const std::string& app, const std::string& home)
{
    JackServer server(home + "/jackd-again.log", sampleRate, JackServer::Log::verbose);
    // Joins once the server runs: only then does the app start.
    const Recorder recorder(server);
    if (!expect(recorder.jack() != nullptr, "the JACK server runs again"))
    {
        std::printf("the JACK server's log:\n%s\n", server.log().c_str());
        return;
    }
    auto namesLock = std::make_unique<JackClientNamesLock>();
    AppRun run(app, home);
    const Window window = run.waitForWindow(display);
    if (!expect(window != 0, "the app started again opens its window"))
        return;
    const auto connected = [&] { return recorder.isConnected(appPorts[0]) && recorder.isConnected(appPorts[1]); };
    const bool playing = waitUntilShown(windowArea(display, window)) && waitFor(connected, 60s);
    namesLock = nullptr;
    if (!expect(playing, "the app started again plays through the JACK server"))
        return;
    expectJoinedOnce(server, "a start with the settings of an earlier run");
    expect(run.closeAndWait(display, window), "the app started again quits cleanly");
}
} // namespace

int main(int argc, char** argv)
{
    OwnScreenDriver driver(argc, argv, "jack_session_driver");
    if (!driver.ready())
        return driver.exitCode();
    display = driver.display;
    const std::string& home = driver.home;
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();

    if (expect(xdotool({ "version" }), "xdotool runs (scripts/setup installs it)"))
    {
        const Targets targets = findTargets();
        expect(targets.found, "the panel's keyboard has the key to press");

        // A server name no other copy of this test uses; the app is started with it too.
        setenv("JACK_DEFAULT_SERVER", ("orniva-test-" + std::to_string(getpid())).c_str(), 1);
        // The server logs each step of each client, and the JACK library of the recorder here
        // would write its side of each into this driver's output.
        jack_set_info_function([](const char*) {});
        JackServer server(home + "/jackd.log", sampleRate, JackServer::Log::verbose);
        // The recorder joins once the server runs: only then does the app start, and find it.
        auto recorder = std::make_unique<Recorder>(server);
        if (!expect(recorder->jack() != nullptr, "the JACK server runs and the recorder joins it"))
            std::printf("the JACK server's log:\n%s\n", server.log().c_str());
        else if (targets.found)
        {
            auto namesLock = std::make_unique<JackClientNamesLock>();
            AppRun run(driver.app, home);
            const Window window = run.waitForWindow(display);
            if (expect(window != 0, "the app opens its window"))
                playSession(run, window, targets, server, std::move(recorder), std::move(namesLock), home);
            if (run.hasEnded())
                startAgain(driver.app, home);
        }
    }

    return driver.finish();
}
