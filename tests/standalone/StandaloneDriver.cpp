// Drives the standalone app like a user: start it with a fresh home folder, wait for its window,
// close the window, and read what it saved. Then hand it a changed state, start it again, close
// it again, and check that the state came back and was saved once more.

#include "factory/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

constexpr int skipped = 77;
constexpr auto windowTimeout = 60s;
constexpr auto exitTimeout = 60s;
const char* const appTitle = "ORNIVA X";

int failures = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++failures;
}

// Other test programs share the display and close their windows while this one walks the window
// tree: a window gone between the listing and the query is not the app's. Xlib's own handler
// would end the driver on it and leave the app running.
XErrorHandler previousErrorHandler = nullptr;

int skipVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

Window findWindow(Display* display, Window parent)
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
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            if (title == appTitle && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree(name.value);
        }
        if (found == 0)
            found = findWindow(display, children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// What the window manager sends when the user clicks the close button.
void askToClose(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Runs the app once: start, wait for the window, close it, wait for the exit. True when the
// window appeared and the app ended by itself with status 0.
bool runOnce(Display* display, const std::string& app, const std::string& home)
{
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_MUSIC_DIR");
        execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return false;

    Window window = 0;
    for (auto start = std::chrono::steady_clock::now(); window == 0 && std::chrono::steady_clock::now() - start < windowTimeout;)
    {
        std::this_thread::sleep_for(200ms);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            check(false, "the app stays up until it is closed");
            return false;
        }
        window = findWindow(display, DefaultRootWindow(display));
    }
    check(window != 0, "the app opens its window");
    if (window != 0)
    {
        std::this_thread::sleep_for(2s); // let it settle, as a user would look at it first
        askToClose(display, window);
    }

    for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < exitTimeout;)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            check(clean, "the app quits cleanly when its window is closed");
            return window != 0 && clean;
        }
        std::this_thread::sleep_for(100ms);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    check(false, "the app quits within its time");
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

// The processor state kept in the settings file, restored into a fresh processor.
std::unique_ptr<orx::OrnivaProcessor> savedProcessor(const std::string& home)
{
    juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    juce::MemoryBlock state;
    if (!state.fromBase64Encoding(settings.getValue("filterState")) || state.getSize() == 0)
        return nullptr;
    auto processor = std::make_unique<orx::OrnivaProcessor>();
    processor->currentFactory = -2; // shows whether the state was read at all
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    return processor;
}

juce::String factoryName(int index) { return orx::factoryBank()[static_cast<size_t>(index)].name; }
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf("usage: standalone_driver <standalone app>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::printf("skipped: no display\n");
        return skipped;
    }
    previousErrorHandler = XSetErrorHandler(skipVanishedWindows);

    namespace fs = std::filesystem;
    std::string home = (fs::temp_directory_path() / "orniva-standalone-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr)
        return 2;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    const juce::ScopedJuceInitialiser_GUI juceRunning;

    // A window manager would have made these atoms before any app starts; the toolkit only
    // announces the close protocol on its windows when they exist.
    for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom(display, atom, False);
    XSync(display, False);

    // First start: a fresh account.
    if (runOnce(display, argv[1], home))
    {
        check(settingsFile(home).existsAsFile(), "the settings file is written");
        const auto first = savedProcessor(home);
        check(first != nullptr, "the settings file holds the processor state");
        if (first != nullptr)
        {
            check(first->currentFactory == 0 && first->soundName == factoryName(0), "the saved sound is the start-up sound");
            check(first->memories[15].name == factoryName(641), "the saved memories are the start-up memories");
        }

        // A changed state, as a session would leave it: another sound, an edited memory.
        float editedCutoff = 0.f;
        {
            orx::OrnivaProcessor changed;
            changed.loadFactory(123);
            changed.storeMemory(5);
            changed.memories[9] = {};
            changed.loadFactory(321);
            changed.setValue("cutoff", 777.f);
            editedCutoff = changed.apvts.getRawParameterValue("cutoff")->load();
            juce::MemoryBlock state;
            changed.getStateInformation(state);
            juce::PropertiesFile settings(settingsFile(home), settingsOptions());
            settings.setValue("filterState", state.toBase64Encoding());
            check(settings.save(), "the changed state is put into the settings file");
        }

        // Second start: the app must come back with that state and save it again.
        settingsFile(home).setLastModificationTime(juce::Time(0));
        if (runOnce(display, argv[1], home))
        {
            check(settingsFile(home).getLastModificationTime() > juce::Time(0), "the settings file is saved again");
            const auto second = savedProcessor(home);
            check(second != nullptr, "the state is still there after a restart");
            if (second != nullptr)
            {
                check(second->currentFactory == 321 && second->soundName == factoryName(321), "the current sound comes back");
                check(second->apvts.getRawParameterValue("cutoff")->load() == editedCutoff, "its edited value comes back");
                check(second->memories[5].name == factoryName(123), "a stored memory comes back");
                check(!second->memories[9].isFilled(), "an emptied memory stays empty");
            }
        }
    }

    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
