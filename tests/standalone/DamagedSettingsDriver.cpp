// A settings file the standalone app cannot read is put aside, never written over: the app starts
// on a virtual screen of its own with a damaged settings file in its home folder (one cut short in
// the middle, as a full disk leaves it, or one that is not XML at all), must keep it aside byte
// for byte, say so on its LCD, and write a fresh settings file beside it when its window is closed.
// The way the file is damaged is the last argument; the LCD as it said so is kept as a PNG in the
// folder of the screenshot path, and on a failure the screen at that path.
//   damaged_settings_driver <standalone app> <screenshot.png> <cut|notxml>

#include "AppSession.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

// What the LCD says about the file stands about two seconds; it is looked at that often while the
// app starts.
constexpr auto lcdLookInterval = 50ms;
constexpr auto settledAfter = 8s;

// A settings file as the app writes it, with a changed sound in it.
juce::MemoryBlock readableSettings()
{
    orx::OrnivaProcessor changed;
    changed.loadFactory(200);
    changed.storeMemory(3);
    juce::MemoryBlock state;
    changed.getStateInformation(state);
    juce::PropertiesFile settings(juce::File::createTempFile(".settings"), settingsOptions());
    settings.setValue("filterState", state.toBase64Encoding());
    settings.save();
    juce::MemoryBlock bytes;
    settings.getFile().loadFileAsData(bytes);
    settings.getFile().deleteFile();
    return bytes;
}

juce::MemoryBlock damaged(const char* how)
{
    if (std::strcmp(how, "cut") == 0)
    {
        auto bytes = readableSettings();
        bytes.setSize(bytes.getSize() / 2);
        return bytes;
    }
    const char text[] = "\x1f\x8b not the settings, nor XML \x01\x02";
    return { text, sizeof(text) - 1 };
}

// The LCD as the app shows it from its panel's first moments until it has settled: every look
// that differs from the one before.
std::vector<juce::Image> lcdWhileStarting(juce::Rectangle<int> lcd)
{
    std::vector<juce::Image> seen;
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < settledAfter;)
    {
        auto now = testing_support::grabScreen(lcd);
        if (now.isValid() && (seen.empty() || !testing_support::samePixels(seen.back(), now)))
            seen.push_back(now);
        std::this_thread::sleep_for(lcdLookInterval);
    }
    return seen;
}

// True when the LCD showed something at start that it no longer shows once settled: the message
// about the file, over the sound's name. The first look that differs from the settled one is kept.
bool saidSomethingAtStart(const std::vector<juce::Image>& seen, const juce::File& keep)
{
    if (seen.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        if (!testing_support::samePixels(seen[i], seen.back()))
        {
            testing_support::writePng(seen[i], keep);
            return true;
        }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    const char* how = argc >= 4 ? argv[3] : "";
    if (std::strcmp(how, "cut") != 0 && std::strcmp(how, "notxml") != 0)
    {
        std::printf("usage: damaged_settings_driver <standalone app> <screenshot.png> <cut|notxml>\n");
        return 2;
    }
    OwnScreenDriver driver(argc, argv, "damaged_settings_driver");
    if (!driver.ready())
        return driver.exitCode();
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();

    const auto settings = settingsFile(driver.home);
    const auto keptAside = settings.getSiblingFile(settings.getFileName() + ".unreadable");
    const auto bytes = damaged(how);
    settings.getParentDirectory().createDirectory();
    settings.replaceWithData(bytes.getData(), bytes.getSize());

    AppRun run(driver.app, driver.home);
    const Window window = run.waitForWindow(driver.display);
    if (expect(window != 0, "the app starts with a settings file it cannot read"))
    {
        const auto area = windowArea(driver.display, window);
        const auto screen = panelOnScreen(area);
        expect(waitUntilShown(area, 0ms), "the app shows its panel");
        const PanelMap map;
        const auto seen = lcdWhileStarting(screen.area(map.areaOf(map.panel().lcd)));
        const auto lcdKept = juce::File(juce::String(argv[2])).getSiblingFile(juce::String("damaged-settings-") + how + "-lcd.png");
        expect(saidSomethingAtStart(seen, lcdKept), "the LCD says so at start (kept in " + lcdKept.getFullPathName().toStdString() + ")");

        juce::MemoryBlock aside;
        expect(keptAside.loadFileAsData(aside) && aside == bytes, "the unreadable file is kept aside byte for byte");
        expect(run.closeAndWait(driver.display, window), "the app quits cleanly when its window is closed");

        const auto saved = savedProcessor(driver.home);
        expect(saved != nullptr && saved->currentFactory == 0, "a fresh settings file is written, with the start-up sound");
        aside.reset();
        expect(keptAside.loadFileAsData(aside) && aside == bytes, "the file kept aside is still as it was");
    }
    return driver.finish();
}
