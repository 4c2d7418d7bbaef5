// A settings file the standalone app cannot use is put aside, never written over: the app starts
// on a virtual screen of its own with a damaged settings file in its home folder (one cut short in
// the middle, as a full disk leaves it, one that is not XML at all, or a readable one whose state
// is damaged in the middle or has a wrong length), must keep it aside byte for byte, say so on its
// LCD until the musician acts and on standard error with the name it is kept as, and write a fresh
// settings file beside it when its window is closed. A named pipe at the settings path is no file
// to read or put aside: the app must start all the same, say so, write nothing, and end a close
// with a failure status. The way the file is damaged is the last argument; the LCD as it said so
// is kept as a PNG in the folder of the screenshot path, and on a failure the screen at that path.
//   damaged_settings_driver <standalone app> <screenshot.png> <cut|notxml|state|length|fifo>

#include "AppSession.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <sys/stat.h>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

// How long the message is watched standing before the musician acts, and how long it may take to
// go once the musician has (it stands about two seconds more).
constexpr auto standingWatch = 8s;
constexpr auto goneLimit = 15s;

// A processor state with a changed sound and a stored memory.
juce::MemoryBlock changedState()
{
    orx::OrnivaProcessor changed;
    changed.loadFactory(200);
    changed.storeMemory(3);
    juce::MemoryBlock state;
    changed.getStateInformation(state);
    return state;
}

// A settings file as the app writes it, holding that state.
juce::MemoryBlock readableSettings(const juce::MemoryBlock& state)
{
    juce::PropertiesFile settings(juce::File::createTempFile(".settings"), settingsOptions());
    settings.setValue("filterState", state.toBase64Encoding());
    settings.save();
    juce::MemoryBlock bytes;
    settings.getFile().loadFileAsData(bytes);
    settings.getFile().deleteFile();
    return bytes;
}

juce::MemoryBlock damaged(const std::string& how)
{
    auto state = changedState();
    if (how == "cut")
    {
        auto bytes = readableSettings(state);
        bytes.setSize(bytes.getSize() / 2);
        return bytes;
    }
    if (how == "state")
    {
        for (size_t i = state.getSize() / 2; i < state.getSize() / 2 + 12; ++i)
            state[i] = '<';
        return readableSettings(state);
    }
    if (how == "length")
    {
        const auto halfLength = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>((state.getSize() - 8) / 2));
        state.copyFrom(&halfLength, 4, 4);
        return readableSettings(state);
    }
    const char text[] = "\x1f\x8b not the settings, nor XML \x01\x02";
    return { text, sizeof(text) - 1 };
}

// A named pipe at the settings path, whose open would wait for a writer: the app starts all the
// same and says on standard error that the path is not a file, and on its LCD that it writes no
// settings; it writes nothing there or beside it, and a close, answered "Sair sem o trabalho",
// ends with status 1.
void playNamedPipe(const OwnScreenDriver& driver, const juce::File& settings, const juce::File& lcdKept)
{
    const auto path = settings.getFullPathName().toStdString();
    if (!expect(mkfifo(path.c_str(), 0600) == 0, "a named pipe is made at the settings path"))
        return;
    AppStart start;
    start.errorsFile = driver.home + "/app-errors.txt";
    AppRun run(driver.app, driver.home, start);
    const Window window = run.waitForWindow(driver.display);
    if (!expect(window != 0, "the app starts with a named pipe at its settings path"
                                 + (window != 0 ? std::string() : " (" + (run.hasEnded() ? run.howItEnded() : "no window") + ")")))
        return;
    const auto area = windowArea(driver.display, window);
    expect(waitUntilShown(area), "the app shows its panel");
    const PanelMap map;
    testing_support::writePng(testing_support::grabScreen(panelOnScreen(area).area(map.areaOf(map.panel().lcd))),
                              lcdKept);
    const auto said = "\"" + path + "\" is left as it is: the path holds a named pipe, not a file";
    const bool told = waitFor([&] { return run.errorOutput().find(said) != std::string::npos; }, goneLimit);
    expect(told, "standard error says the settings path is not a file" + (told ? std::string() : ": " + run.errorOutput()));

    sendCloseButton(driver.display, window);
    const Window dialog = waitForAppWindowTitled(driver.display, window, juce::String::fromUTF8("Trabalho não gravado").toStdString());
    if (expect(dialog != 0, "a close asks before it quits without the work"))
        clickButtonOf(driver.display, dialog, quitWithoutTheWorkButton);
    const bool ended = run.waitForEnd();
    expect(ended && run.exitStatus() == 1, "the quit ends with status 1 (" + (ended ? run.howItEnded() : "still running") + ")");

    struct stat info {};
    expect(lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode), "the named pipe stays at the settings path");
    const std::filesystem::path folder = settings.getParentDirectory().getFullPathName().toStdString();
    const auto entries = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    expect(entries == 1, "nothing is written beside it (" + std::to_string(entries) + " entries in its folder)");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string how = argc >= 4 ? argv[3] : "";
    if (how != "cut" && how != "notxml" && how != "state" && how != "length" && how != "fifo")
    {
        std::printf("usage: damaged_settings_driver <standalone app> <screenshot.png> <cut|notxml|state|length|fifo>\n");
        return 2;
    }
    OwnScreenDriver driver(argc, argv, "damaged_settings_driver");
    if (!driver.ready())
        return driver.exitCode();
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();

    const auto settings = settingsFile(driver.home);
    const auto lcdKept = juce::File(juce::String(argv[2])).getSiblingFile("damaged-settings-" + juce::String(how) + "-lcd.png");
    if (how == "fifo")
    {
        settings.getParentDirectory().createDirectory();
        playNamedPipe(driver, settings, lcdKept);
        return driver.finish();
    }
    const auto keptAside = settings.getSiblingFile(settings.getFileName() + ".unreadable");
    const auto bytes = damaged(how);
    settings.getParentDirectory().createDirectory();
    settings.replaceWithData(bytes.getData(), bytes.getSize());

    AppStart start;
    start.errorsFile = driver.home + "/app-errors.txt";
    AppRun run(driver.app, driver.home, start);
    const Window window = run.waitForWindow(driver.display);
    if (expect(window != 0, "the app starts with a settings file it cannot use"))
    {
        const auto area = windowArea(driver.display, window);
        const auto screen = panelOnScreen(area);
        expect(waitUntilShown(area), "the app shows its panel");
        const PanelMap map;
        const auto lcd = screen.area(map.areaOf(map.panel().lcd));
        const auto said = testing_support::grabScreen(lcd);
        testing_support::writePng(said, lcdKept);
        std::this_thread::sleep_for(standingWatch);
        expect(testing_support::samePixels(testing_support::grabScreen(lcd), said),
               "what the LCD says stands until the musician acts (kept in " + lcdKept.getFullPathName().toStdString() + ")");
        // A press on the panel where nothing is: the musician has seen it.
        click(screen.at({ 4.f, 4.f }));
        expect(waitForScreenChange(lcd, said, goneLimit), "the LCD said something of its own, gone once the musician acts");
        const auto errors = run.errorOutput();
        const bool named = errors.find("\"" + keptAside.getFullPathName().toStdString() + "\"") != std::string::npos;
        expect(named, "standard error names the file it is kept as" + (named ? std::string() : ": " + errors));

        juce::MemoryBlock aside;
        expect(keptAside.loadFileAsData(aside) && aside == bytes, "the file is kept aside byte for byte");
        expect(run.closeAndWait(driver.display, window), "the app quits cleanly when its window is closed");

        const auto saved = savedProcessor(driver.home);
        expect(saved != nullptr && saved->currentFactory == 0, "a fresh settings file is written, with the start-up sound");
        aside.reset();
        expect(keptAside.loadFileAsData(aside) && aside == bytes, "the file kept aside is still as it was");
    }
    return driver.finish();
}
