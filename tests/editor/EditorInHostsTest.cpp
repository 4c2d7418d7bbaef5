// The editor's life as hosts lead it: opened and closed many times on one processor while it
// plays, shown twice at once, and resized by the host.
#include "EditorHarness.h"

#include "editor/Fonts.h"
#include "editor/KnobBodyCache.h"
#include "editor/Textures.h"
#include "support/PlayingThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
using editor_testing::EditorHarness;
using orx::KnobBodyCacheUser;

constexpr int openings = 50;

void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

bool lookIsMade()
{
    return orx::Fonts::instance() != nullptr && orx::Tex::instance() != nullptr && !orx::knobBodyCache().empty();
}

bool lookIsReleased()
{
    return orx::Fonts::instance() == nullptr && orx::Tex::instance() == nullptr && orx::knobBodyCache().empty();
}

// Opens an editor on the processor as a host does: on the desktop, its first frame painted, its
// refresh timer running.
std::unique_ptr<orx::OrnivaEditor> openEditor(orx::OrnivaProcessor& proc, int x = 0)
{
    std::unique_ptr<orx::OrnivaEditor> editor(dynamic_cast<orx::OrnivaEditor*>(proc.createEditor()));
    editor->setTopLeftPosition(x, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->getPeer()->performAnyPendingRepaintsNow();
    return editor;
}

orx::Knob& knobFor(orx::OrnivaEditor& editor, const juce::String& id)
{
    for (auto* knob : editor.panel->knobs)
        if (knob->paramId == id)
            return *knob;
    throw std::runtime_error("no knob for " + id.toStdString());
}

TEST(EditorInHosts, OpensAndClosesManyTimesWhileItPlaysThenReleasesTheLook)
{
    testing_support::ensureWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;
    orx::OrnivaProcessor proc;
    proc.prepareToPlay(editor_testing::testRate, editor_testing::testBlock);
    testing_support::PlayingThread playing(proc, editor_testing::testRate, editor_testing::testBlock);

    for (int i = 0; i < openings; ++i)
    {
        SCOPED_TRACE(i);
        auto editor = openEditor(proc);
        EXPECT_EQ(KnobBodyCacheUser::count(), 1);
        EXPECT_TRUE(lookIsMade()) << "the first frame uses the fonts, the textures and the knob bodies";
        runMessageLoop(40); // a refresh tick or so, reading the meters the audio thread writes
        editor.reset();
        EXPECT_TRUE(lookIsReleased());
    }
    playing.stop();

    EXPECT_EQ(KnobBodyCacheUser::count(), 0);
    EXPECT_TRUE(lookIsReleased());
    EXPECT_EQ(playing.nonFiniteSamples(), 0);
    EXPECT_GT(playing.peak(), 0.01f) << "the held notes sound";
}

// A host showing the plug-in twice: what is done in one editor shows in the other, and either may
// be closed first.
class TwoEditors : public ::testing::TestWithParam<bool>
{
protected:
    // Both at their smallest, side by side: the mouse only reaches the window on top.
    void SetUp() override
    {
        h.editor->setSize(800, 545);
        second = openEditor(*h.proc, 810);
        second->setSize(800, 545);
        second->panel->stopTimer(); // ticked by hand, like the harness's own
    }

    orx::OrnivaEditor& first() { return *h.editor; }
    float plain(const char* id) { return h.proc->apvts.getRawParameterValue(id)->load(); }

    EditorHarness h;
    std::unique_ptr<orx::OrnivaEditor> second;
};

TEST_P(TwoEditors, FollowEachOtherAndCloseInEitherOrder)
{
    // A knob dragged in the first moves the same knob in the second, at once.
    auto& cutoffHere = knobFor(first(), "cutoff").slider;
    auto& cutoffThere = knobFor(*second, "cutoff").slider;
    const float cutoffBefore = plain("cutoff");
    const auto centre = cutoffHere.getLocalBounds().toFloat().getCentre();
    h.down(cutoffHere, centre);
    h.drag(cutoffHere, centre.translated(0.f, -60.f));
    h.up(cutoffHere, centre.translated(0.f, -60.f));
    EXPECT_GT(plain("cutoff"), cutoffBefore);
    EXPECT_EQ(cutoffThere.getValue(), cutoffHere.getValue());

    // A toggle clicked in the second lights in the first on its next tick, and back.
    auto& legatoThere = *second->panel->legatoChip;
    const bool legatoBefore = plain("legato") > 0.5f;
    h.clickCentre(legatoThere);
    EXPECT_NE(plain("legato") > 0.5f, legatoBefore);
    h.tick();
    EXPECT_EQ(h.panel().legatoChip->lit, !legatoBefore);

    // The host automating a knob moves it in both.
    auto* reso = h.proc->apvts.getParameter("res");
    reso->setValueNotifyingHost(0.8f);
    EXPECT_EQ(knobFor(first(), "res").slider.getValue(), knobFor(*second, "res").slider.getValue());
    EXPECT_FLOAT_EQ(static_cast<float>(knobFor(*second, "res").slider.getValue()), plain("res"));

    const bool firstGoesFirst = GetParam();
    if (firstGoesFirst)
        h.editor.reset();
    else
        second.reset();
    auto& survivor = firstGoesFirst ? *second : first();
    EXPECT_EQ(KnobBodyCacheUser::count(), 1);
    EXPECT_TRUE(lookIsMade()) << "the open editor keeps the look";
    survivor.panel->timerCallback();
    const auto image = survivor.createComponentSnapshot(survivor.getLocalBounds(), true, 0.5f);
    EXPECT_TRUE(image.isValid());
    auto* cutoffParam = h.proc->apvts.getParameter("cutoff");
    cutoffParam->setValueNotifyingHost(0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(cutoffParam->convertTo0to1(
                        static_cast<float>(knobFor(survivor, "cutoff").slider.getValue()))),
                    0.25f);

    if (firstGoesFirst)
        second.reset();
    else
        h.editor.reset();
    EXPECT_EQ(KnobBodyCacheUser::count(), 0);
    EXPECT_TRUE(lookIsReleased());
}

INSTANTIATE_TEST_SUITE_P(CloseOrder, TwoEditors, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FirstClosedFirst" : "SecondClosedFirst"; });

// Counts every change of place, size or children of everything inside a component; of the
// component itself only a change of children counts (its transform is what resizing changes).
class LayoutWatcher : private juce::ComponentListener
{
public:
    explicit LayoutWatcher(juce::Component& component) : top(component) { watch(top); }
    ~LayoutWatcher() override
    {
        for (auto& c : watched)
            if (c != nullptr)
                c->removeComponentListener(this);
    }

    int changes = 0;

private:
    void watch(juce::Component& c)
    {
        c.addComponentListener(this);
        watched.push_back(&c);
        for (auto* child : c.getChildren())
            watch(*child);
    }

    void componentMovedOrResized(juce::Component& c, bool, bool) override { changes += &c != &top ? 1 : 0; }
    void componentChildrenChanged(juce::Component&) override { ++changes; }

    juce::Component& top;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
};

// A host resizes the window through the editor's constrainer (the standalone window and the LV2
// wrapper do exactly this): the size is held to the limits at the panel's aspect, and the only
// thing that changes inside is the panel's transform; nothing is placed again or made anew.
TEST(EditorInHosts, HostResizingOnlyChangesThePanelsTransform)
{
    EditorHarness h;
    auto& panel = h.panel();
    const LayoutWatcher watcher(panel);
    const int asked[][2] = { { 3000, 3000 }, { 400, 300 },   { 2000, 1000 },
                             { 1000, 1200 }, { 1200, 817 }, { 1600, 1090 } };
    for (const auto& size : asked)
    {
        SCOPED_TRACE(juce::String(size[0]) + " x " + juce::String(size[1]));
        h.editor->setBoundsConstrained({ 0, 0, size[0], size[1] });
        const int width = h.editor->getWidth(), height = h.editor->getHeight();
        EXPECT_TRUE(width >= 800 && width <= 2400 && height >= 545 && height <= 1635) << width << " x " << height;
        EXPECT_EQ(panel.getTransform(), juce::AffineTransform::scale(static_cast<float>(width) / 1600.f));
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 1600, 1090));
    }
    EXPECT_EQ(watcher.changes, 0);
}

} // namespace
