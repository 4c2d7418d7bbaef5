// Drives the standalone app like a user: start it with a fresh home folder, wait for its window,
// close the window, and read what it saved. Then hand it a changed state, start it again, close
// it again, and check that the state came back and was saved once more.

#include "AppSession.h"
#include "support/VirtualDisplay.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

// Runs the app once: start, wait for the window, look at it a moment as a user would, close it.
// True when the window appeared and the app ended by itself with status 0.
bool runOnce(Display* display, const std::string& app, const std::string& home)
{
    AppRun run(app, home);
    const Window window = run.waitForWindow(display);
    check(window != 0, "the app opens its window and stays up");
    if (window == 0)
        return false;
    std::this_thread::sleep_for(2s);
    const bool clean = run.closeAndWait(display, window);
    check(clean, "the app quits cleanly when its window is closed");
    return clean;
}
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
    passOverVanishedWindows();

    const std::string home = enterFreshHomeFolder();
    if (home.empty())
        return 2;
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();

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
    std::filesystem::remove_all(home, ignored);
    std::printf("%d failed\n", failures());
    return failures() == 0 ? 0 : 1;
}
