// A musician's session with the standalone app, played with real X input events (xdotool) on a
// virtual screen of its own, in a home folder of its own: pick a factory sound through the BROWSE menus, drag
// the CUTOFF knob, store the sound into a memory with SAVE, choose a chord preset on the ADVANCED
// page, put RESO back to its original value through its knob menu, and close the window as a
// window manager would. A second start must bring the sound, the cutoff, the memory and the rest
// back. On a failure the screen is kept as a PNG at the path given.
//
// Where to click comes from a panel built here from the same code, placed by the app window's
// position and scale on the screen; where the menu items are comes from the menu windows on the
// screen and the toolkit's menu metrics.

#include "AppSession.h"
#include "editor/PluginEditor.h"
#include "factory/FactoryBank.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace standalone_testing;
using namespace std::chrono_literals;

// What the session does.
constexpr const char* soundCategory = "LEAD";
constexpr int soundInCategory = 4;     // the fifth sound of its category
constexpr int memorySlot = 2;          // M3
constexpr const char* chordPreset = "MIN7";
const std::vector<int> chordIntervals { 0, 3, 7, 10 };
constexpr float cutoffDragPixels = 80.f;

constexpr auto menuTimeout = 5s;
// A menu takes no release in its first 250 ms (so the press that opened it does not choose).
constexpr auto menuSettleTime = 300ms;
// Longer than two ticks of the menus' own 20 Hz mouse polling.
constexpr auto menuPointTime = 150ms;

Display* display = nullptr;

// ---- the mouse, through xdotool ------------------------------------------------------------------

juce::String str(int v) { return juce::String(v); }

bool moveTo(juce::Point<int> p) { return xdotool({ "mousemove", str(p.x), str(p.y) }); }

// ---- where things are ------------------------------------------------------------------------------

// The centres, in design units, of what the session presses: taken from a panel built here.
struct Targets
{
    juce::Point<float> browse, advanced, save, memory, cutoff, reso, preset;
    juce::Rectangle<float> lcd;
    bool complete = false;
};

Targets findTargets()
{
    const PanelMap map;
    auto& panel = map.panel();
    auto centre = [&map](juce::Component& c) { return map.centreOf(c); };
    auto knobCentre = [&](const char* id) {
        for (auto* knob : panel.knobs)
            if (knob->paramId == id)
                return std::optional(centre(knob->slider));
        return std::optional<juce::Point<float>>();
    };

    Targets t;
    t.browse = centre(panel.browseBtn);
    t.advanced = centre(panel.advBtn);
    t.save = centre(panel.saveBtn);
    t.memory = centre(*panel.memButtons[memorySlot]);
    t.lcd = map.areaOf(panel.lcd);
    const auto cutoff = knobCentre("cutoff"), reso = knobCentre("res");
    orx::Chip* preset = nullptr;
    for (auto* chip : panel.chordChips)
        if (chip->text == chordPreset)
            preset = chip;
    t.complete = cutoff.has_value() && reso.has_value() && preset != nullptr;
    if (t.complete)
    {
        t.cutoff = *cutoff;
        t.reso = *reso;
        t.preset = centre(*preset);
    }
    return t;
}

// A popup menu window on the screen.
struct MenuOnScreen
{
    Window window = 0;
    WindowArea area;
};

// The popup menus shown on the screen: the toolkit names their windows "menu".
std::vector<MenuOnScreen> menuWindows()
{
    std::vector<MenuOnScreen> menus;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return menus;
    for (unsigned int i = 0; i < count; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes {};
        if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr)
        {
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            if (title == "menu" && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                menus.push_back({ children[i], windowArea(display, children[i]) });
            XFree(name.value);
        }
    }
    if (children != nullptr)
        XFree(children);
    return menus;
}

// The menu that is not the one given: the submenu beside an open menu. Which window lies on top
// is not a sign of which opened last (nothing stacks the windows on this bare screen).
WindowArea otherMenu(const std::vector<MenuOnScreen>& menus, Window known)
{
    for (const auto& menu : menus)
        if (menu.window != known)
            return menu.area;
    return {};
}

std::string describeMenus(const std::vector<MenuOnScreen>& menus)
{
    std::string text;
    for (const auto& menu : menus)
        text += " [" + std::to_string(menu.area.x) + "," + std::to_string(menu.area.y) + " "
                + std::to_string(menu.area.width) + "x" + std::to_string(menu.area.height) + "]";
    return text.empty() ? " none" : text;
}

// Waits until this many menus are open and have stayed where they are for a moment (a busy app
// may place a menu again just after showing it); then, if any are, lets the newest settle so that
// it takes a release.
bool waitForMenus(size_t count)
{
    std::string seen;
    int unmovedPolls = 0;
    auto nudged = std::chrono::steady_clock::now();
    for (const auto start = nudged; std::chrono::steady_clock::now() - start < menuTimeout;)
    {
        if (std::chrono::steady_clock::now() - nudged > 1s)
        {
            nudgePointer();
            nudged = std::chrono::steady_clock::now();
        }
        const auto menus = menuWindows();
        if (menus.size() == count)
        {
            if (count == 0)
                return true;
            const auto now = describeMenus(menus);
            unmovedPolls = now == seen ? unmovedPolls + 1 : 0;
            seen = now;
            if (unmovedPolls >= 3)
            {
                std::this_thread::sleep_for(menuSettleTime);
                return true;
            }
        }
        else
            unmovedPolls = 0;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Chooses a menu item as a user does: points at it, lets the menu light it, then clicks; true once
// every menu has closed. An app under load may let the first click pass (as a user would click
// again, it is pointed at and clicked once more); one whose menus never take a click still fails.
bool chooseMenuItem(const std::function<juce::Point<int>(const std::vector<MenuOnScreen>&)>& where)
{
    const size_t opened = menuWindows().size();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto menus = menuWindows();
        if (menus.empty())
            return true;
        if (menus.size() != opened)
            return false; // a menu closed without the rest: no item to point at again
        moveTo(where(menus));
        std::this_thread::sleep_for(menuPointTime);
        xdotool({ "click", "1" });
        if (waitForMenus(0))
            return true;
        std::printf("note: the menus stayed open after a click (open:%s)\n", describeMenus(menuWindows()).c_str());
    }
    return false;
}

// Item rows of the toolkit's popup menus, in screen pixels at the menu's scale.
struct MenuRows
{
    double border = 0, itemHeight = 0, separatorHeight = 0;

    // The middle of the left part of a row that starts rowTop below the menu's top edge.
    juce::Point<int> at(const WindowArea& menu, double rowTop, double rowHeight) const
    {
        return { menu.x + juce::roundToInt(border + 1.5 * itemHeight),
                 menu.y + juce::roundToInt(border + rowTop + rowHeight / 2.0) };
    }

    // Item i of a menu (or of its first column) with no separator above it.
    juce::Point<int> item(const WindowArea& menu, int i) const { return at(menu, i * itemHeight, itemHeight); }
};

MenuRows menuRows(double scale)
{
    juce::LookAndFeel_V4 look;
    int width = 0, itemHeight = 0, separatorHeight = 0;
    look.getIdealPopupMenuItemSize("item", false, -1, width, itemHeight);
    look.getIdealPopupMenuItemSize({}, true, -1, width, separatorHeight);
    return { look.getPopupMenuBorderSize() * scale, itemHeight * scale, separatorHeight * scale };
}

// ---- the session ---------------------------------------------------------------------------------

int categoryIndex(const juce::String& category)
{
    juce::StringArray categories;
    for (const auto& sound : orx::factoryBank())
        categories.addIfNotAlreadyThere(sound.category);
    return categories.indexOf(category);
}

int firstOfCategory(const juce::String& category)
{
    const auto& bank = orx::factoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].category == category)
            return static_cast<int>(i);
    return -1;
}

float plain(orx::OrnivaProcessor& p, const char* id) { return p.apvts.getRawParameterValue(id)->load(); }

float normalised(orx::OrnivaProcessor& p, const char* id)
{
    return p.apvts.getParameter(id)->getValue();
}

// What the chosen factory sound sets, read from a processor that loads it.
struct Sound
{
    int index = -1;
    juce::String name;
    float cutoffNormalised = 0.f;
    float reso = 0.f, resoDefault = 0.f;
};

Sound chosenSound()
{
    Sound s;
    s.index = firstOfCategory(soundCategory) + soundInCategory;
    orx::OrnivaProcessor p;
    p.loadFactory(s.index);
    s.name = p.soundName;
    s.cutoffNormalised = normalised(p, "cutoff");
    s.reso = plain(p, "res");
    auto* reso = p.apvts.getParameter("res");
    s.resoDefault = reso->convertFrom0to1(reso->getDefaultValue());
    return s;
}

// What the LCD shows now, in screen pixels.
juce::Image lcdOnScreen(const PanelOnScreen& screen, const Targets& t) { return testing_support::grabScreen(screen.area(t.lcd)); }

// Waits until the LCD shows something other than it did, as a user watches it for the answer to
// what they did (a sound's name, a knob's value).
bool waitForLcdChange(const PanelOnScreen& screen, const Targets& t, const juce::Image& before,
                      std::chrono::seconds timeout)
{
    return waitForScreenChange(screen.area(t.lcd), before, timeout);
}

// Plays the session in the running app.
void playSession(const PanelOnScreen& screen, const Targets& t, const Sound& sound)
{
    const auto rows = menuRows(screen.scale);

    // BROWSE, the category, the sound.
    const auto lcdBefore = lcdOnScreen(screen, t);
    click(screen.at(t.browse));
    if (!expect(waitForMenus(1), "BROWSE opens its menu"))
        return;
    const auto browseMenu = menuWindows()[0];
    moveTo(rows.item(browseMenu.area, categoryIndex(soundCategory)));
    if (!expect(waitForMenus(2), std::string("the ") + soundCategory + " submenu opens"))
        return;
    expect(chooseMenuItem([&](const std::vector<MenuOnScreen>& menus) {
               return rows.item(otherMenu(menus, browseMenu.window), soundInCategory);
           }),
           "choosing a sound closes the menus");
    // The app loads the sound once the menu has closed; a knob turned before that would be set
    // back by the load.
    expect(waitForLcdChange(screen, t, lcdBefore, 30s), "the LCD shows the sound chosen");

    // CUTOFF: up when it has room to go up, else down.
    const float direction = sound.cutoffNormalised < 0.5f ? -1.f : 1.f; // screen y grows downwards
    const float dragDesign = direction * cutoffDragPixels / static_cast<float>(screen.scale);
    // A held knob shows its value on the LCD; a drag the app let pass is made again, as a user
    // would when the knob did not follow.
    const auto lcdBeforeDrag = lcdOnScreen(screen, t);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        drag(screen.at(t.cutoff), screen.at(t.cutoff.translated(0.f, dragDesign)));
        if (waitForLcdChange(screen, t, lcdBeforeDrag, 5s))
            break;
        std::printf("note: the CUTOFF drag did not show on the LCD\n");
    }

    // SAVE, then the memory button stores the sound.
    click(screen.at(t.save));
    click(screen.at(t.memory));

    // ADVANCED shows the page; the chord preset; ADVANCED hides it again.
    click(screen.at(t.advanced));
    click(screen.at(t.preset));
    click(screen.at(t.advanced));

    // RESO's knob menu: its last item, below a separator, puts the original value back.
    click(screen.at(t.reso), 3);
    if (!expect(waitForMenus(1), "a right click on RESO opens its knob menu"))
        return;
    expect(chooseMenuItem([&](const std::vector<MenuOnScreen>& menus) {
               return rows.at(menus[0].area, 2 * rows.itemHeight + rows.separatorHeight, rows.itemHeight);
           }),
           "choosing from the knob menu closes it");
}

// Everything of the sound the session left, as the app saved it.
struct SavedSession
{
    int factory = -3, memory = -3;
    juce::String name, memoryName;
    float cutoff = 0.f, memoryCutoff = 0.f, reso = 0.f, chordOn = 0.f;
    std::vector<int> chord;

    bool operator==(const SavedSession&) const = default;
};

std::optional<SavedSession> readSaved(const std::string& home)
{
    const auto p = savedProcessor(home);
    if (p == nullptr)
        return std::nullopt;
    SavedSession s;
    s.factory = p->currentFactory;
    s.memory = p->currentMemory;
    s.name = p->soundName;
    s.cutoff = plain(*p, "cutoff");
    s.reso = plain(*p, "res");
    s.chordOn = plain(*p, "chordon");
    {
        const juce::SpinLock::ScopedLockType lock(p->seqLock);
        s.chord = p->chordIntervals;
    }
    const auto& slot = p->memories[static_cast<size_t>(memorySlot)];
    s.memoryName = slot.name;
    if (slot.isFilled())
        s.memoryCutoff = static_cast<float>(slot.state.getChildWithName("PARAMS").getProperty("cutoff", -1.0));
    return s;
}

void checkSession(const SavedSession& s, const Sound& sound, float cutoffBefore)
{
    expect(s.factory == sound.index && s.name == sound.name,
           "the sound chosen in the menu is the current sound (" + s.name.toStdString() + ")");
    expect(s.cutoff != cutoffBefore, "the drag moved the cutoff");
    expect(s.memory == memorySlot && s.memoryName == sound.name, "SAVE and M3 stored the sound into M3");
    expect(s.memoryCutoff == s.cutoff, "the memory holds the dragged cutoff");
    expect(s.chordOn > 0.5f && s.chord == chordIntervals, std::string("the ") + chordPreset + " chord is on");
    expect(sound.reso != sound.resoDefault && s.reso == sound.resoDefault, "RESO went back to its original value");
}
} // namespace

int main(int argc, char** argv)
{
    OwnScreenDriver driver(argc, argv, "user_session_driver");
    if (!driver.ready())
        return driver.exitCode();
    display = driver.display;
    const std::string& app = driver.app;
    const std::string& home = driver.home;
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    testing_support::ensureWindowManagerAtoms();

    if (!expect(xdotool({ "version" }), "xdotool runs (scripts/setup installs it)"))
        return 1;
    const Targets targets = findTargets();
    const Sound sound = chosenSound();
    expect(targets.complete, "the panel has the CUTOFF and RESO knobs and the chord presets");

    std::optional<SavedSession> first;
    if (targets.complete)
    {
        AppRun run(app, home);
        const Window window = run.waitForWindow(display);
        if (expect(window != 0, "the app opens its window")
            && expect(waitUntilShown(windowArea(display, window)), "the app shows its panel"))
        {
            const auto area = windowArea(display, window);
            const auto screen = panelOnScreen(area);
            expect(screen.framed, "the app's window is the panel in the toolkit's own frame (" + std::to_string(area.width)
                                      + " x " + std::to_string(area.height) + ")");
            playSession(screen, targets, sound);
            expect(!run.hasEnded(), "the app is still running after the session");
            expect(run.closeAndWait(display, window), "the app quits cleanly when its window is closed");
            first = readSaved(home);
            if (expect(first.has_value(), "the app saved its state"))
                checkSession(*first, sound, [&] {
                    orx::OrnivaProcessor p;
                    p.loadFactory(sound.index);
                    return plain(p, "cutoff");
                }());
        }
    }

    if (first.has_value())
    {
        settingsFile(home).setLastModificationTime(juce::Time(0));
        AppRun run(app, home);
        const Window window = run.waitForWindow(display);
        if (expect(window != 0, "the app opens its window again")
            && expect(waitUntilShown(windowArea(display, window)), "the app shows its panel again"))
        {
            expect(run.closeAndWait(display, window), "the app quits cleanly again");
            expect(settingsFile(home).getLastModificationTime() > juce::Time(0), "the settings are saved again");
            const auto second = readSaved(home);
            expect(second.has_value() && *second == *first,
                   "the sound, the cutoff, the memory, the chord and RESO come back after a restart");
        }
    }

    return driver.finish();
}
