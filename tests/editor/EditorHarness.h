#pragma once

#include "editor/Layout.h"
#include "editor/Panel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace editor_testing
{

inline constexpr double testRate = 48000.0;
inline constexpr int testBlock = 512;

// Sees every repaint the editor or anything inside it asks for, as it is asked: every request
// climbs to the window's component, and a cached image on that component is told of each one
// before the window is. (The window's own component is painted by the window directly, never
// through its cached image, so its painting is unchanged.)
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(juce::Component& top) : owner(top) {}

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add(owner.getLocalBounds());
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> areas;
};

// A processor with its editor on the desktop of the virtual display, the panel's timer stopped so
// that tests tick it by hand, and mouse events injected through the window's peer, so the toolkit
// sees them as a user's (buttons held, drags, double-clicks, modifiers).
//
// The window is given the panel's design size, whatever the screen: its first size follows the
// screen's height, and at any scale but 1 a position goes into the window and back in float, so
// an edge or a drag of an exact distance would arrive a few float steps off on one screen and
// exactly on another. Tests of the window's own sizes set them, or keep the first one.
class EditorHarness
{
public:
    enum class WindowSize { design, firstFromScreen };

    explicit EditorHarness(WindowSize size = WindowSize::design)
    {
        testing_support::ensureWindowManagerAtoms();
        proc->prepareToPlay(testRate, testBlock);
        editor.reset(dynamic_cast<orx::OrnivaEditor*>(proc->createEditor()));
        if (size == WindowSize::design)
            editor->setSize(orx::L::designWidth, orx::L::designHeight);
        panel().stopTimer();
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        recorder = new RepaintRecorder(*editor);
        editor->setCachedComponentImage(recorder); // the editor owns it
    }

    ~EditorHarness()
    {
        editor.reset();
        proc.reset();
    }

    // The areas (editor coordinates) whose repaint was asked for since the last call.
    juce::RectangleList<int> repaints()
    {
        auto areas = recorder->areas;
        recorder->areas.clear();
        return areas;
    }

    // The same in the coordinates of one component, limited to its bounds: what of it was asked
    // to repaint since the last call to repaints().
    juce::RectangleList<int> repaintsOf(const juce::Component& c, const juce::RectangleList<int>& areas) const
    {
        juce::RectangleList<int> inside;
        for (const auto& area : areas)
            if (const auto local = c.getLocalArea(editor.get(), area).getIntersection(c.getLocalBounds());
                !local.isEmpty())
                inside.add(local);
        return inside;
    }

    orx::Panel& panel() { return *editor->panel; }

    // Runs the panel's refresh tick n times.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            panel().timerCallback();
    }

    // ---- the mouse, in the coordinates of any component of the editor -------------------------
    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    static inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier
                                                      | juce::ModifierKeys::ctrlModifier };

    // A press: the pointer moves there first. Unless it continues a multiple click, the press
    // comes a second after the last event, so it never counts as a double-click by accident.
    void down(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left, bool continueClicks = false)
    {
        time += continueClicks ? 50 : 1000;
        send(c, p, mods.withoutMouseButtons());
        send(c, p, mods);
    }

    void drag(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        time += 20;
        send(c, p, mods);
    }

    void up(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        time += 20;
        send(c, p, mods.withoutMouseButtons());
    }

    void click(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        down(c, p, mods);
        up(c, p, mods);
    }

    void doubleClick(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        click(c, p, mods);
        down(c, p, mods, true);
        up(c, p, mods);
    }

    void clickCentre(juce::Component& c, juce::ModifierKeys mods = left)
    {
        click(c, c.getLocalBounds().toFloat().getCentre(), mods);
    }

    // Writes a PNG of a component into the build folder's snapshot folder; returns the file.
    static juce::File snapshot(juce::Component& c, const juce::String& name, float scale = 1.f)
    {
        const auto file = snapshotFolder().getChildFile(name + ".png");
        testing_support::writePng(c.createComponentSnapshot(c.getLocalBounds(), true, scale), file);
        return file;
    }

    static juce::File snapshotFolder()
    {
        const juce::File folder(ORNIVA_SNAPSHOT_DIR);
        folder.createDirectory();
        return folder;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    std::unique_ptr<orx::OrnivaEditor> editor;
    RepaintRecorder* recorder = nullptr;

private:
    // Through the window the component is in: this harness's editor, or another editor that a
    // test put on the desktop (a host showing the plug-in twice).
    void send(juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
    {
        auto* window = c.getTopLevelComponent();
        auto* peer = window->getPeer();
        const auto inPeer = window->getLocalPoint(&c, local);
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

// Records what one parameter tells its listeners: gesture starts and ends and values, in order.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind { begin, value, end } kind;
        float normalised;
    };

    explicit GestureRecorder(juce::AudioProcessorParameter* p) : parameter(p) { parameter->addListener(this); }
    ~GestureRecorder() override { parameter->removeListener(this); }

    int count(Event::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    // "b v e" style summary of the kinds in order, for compact expectations.
    juce::String kinds() const
    {
        juce::StringArray s;
        for (const auto& e : events)
            s.add(e.kind == Event::begin ? "b" : e.kind == Event::end ? "e" : "v");
        return s.joinIntoString(" ");
    }

    std::vector<Event> events;

private:
    void parameterValueChanged(int, float newValue) override { events.push_back({ Event::value, newValue }); }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back({ starting ? Event::begin : Event::end, 0.f });
    }

    juce::AudioProcessorParameter* parameter;
};

} // namespace editor_testing
