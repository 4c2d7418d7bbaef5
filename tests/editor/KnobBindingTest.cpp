#include "EditorHarness.h"
#include "PanelTestParts.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

// A drag reaches the parameter through the slider's double value, its skewed range and the
// parameter's float conversion, so proportions come back within float rounding, not exactly.
constexpr float proportionTolerance = 1e-5f;

class KnobBindingTest : public ::testing::Test
{
protected:
    orx::Knob& knobFor(const char* id)
    {
        auto* knob = h.panel().knob(id, "KNOB", 46.f);
        knob->setBounds(100, 120, 80, 90);
        return *knob;
    }

    juce::RangedAudioParameter* parameter(const char* id) { return h.proc->apvts.getParameter(id); }

    // Presses the slider's centre, moves by (dx, dy) in steps and releases there.
    void dragBy(orx::Knob& knob, juce::Point<float> by, int steps = 1)
    {
        const auto centre = knob.slider.getLocalBounds().toFloat().getCentre();
        h.down(knob.slider, centre);
        for (int i = 1; i <= steps; ++i)
            h.drag(knob.slider, centre + by * (static_cast<float>(i) / static_cast<float>(steps)));
        h.up(knob.slider, centre + by);
    }

    EditorHarness h;
};

TEST_F(KnobBindingTest, DragMovesTheProportionBy260UnitsForTheWholeRangeInOneGesture)
{
    struct Case
    {
        const char* what;
        const char* id; // "res" is linear, "cutoff" skewed around 800 Hz
        float from;
        juce::Point<float> by;
        float to;
    };
    const Case cases[] = {
        {"130 right", "res", 0.25f, {130.f, 0.f}, 0.75f},
        {"130 up", "res", 0.25f, {0.f, -130.f}, 0.75f},
        {"130 left", "res", 0.75f, {-130.f, 0.f}, 0.25f},
        {"right and down alike", "res", 0.4f, {70.f, 70.f}, 0.4f},
        {"stops at the top", "res", 0.5f, {400.f, 0.f}, 1.f},
        {"stops at the bottom", "res", 0.5f, {0.f, 400.f}, 0.f},
        {"skewed, 130 right", "cutoff", 0.1f, {130.f, 0.f}, 0.6f},
        {"skewed, 26 up", "cutoff", 0.3f, {0.f, -26.f}, 0.4f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& knob = knobFor(c.id);
        auto* p = parameter(c.id);
        p->setValueNotifyingHost(c.from);
        GestureRecorder rec(p);
        dragBy(knob, c.by, 4);
        EXPECT_NEAR(p->getValue(), c.to, proportionTolerance);
        ASSERT_FALSE(rec.events.empty());
        EXPECT_EQ(rec.events.front().kind, GestureRecorder::Event::begin);
        EXPECT_EQ(rec.events.back().kind, GestureRecorder::Event::end);
        EXPECT_EQ(rec.count(GestureRecorder::Event::begin), 1);
        EXPECT_EQ(rec.count(GestureRecorder::Event::end), 1);
    }
}

// A skewed range moves evenly in proportion: equal drags make equal steps of the 0..1 value, so
// the frequency steps grow with the frequency.
TEST_F(KnobBindingTest, SkewedRangeMovesEvenlyInProportion)
{
    auto& knob = knobFor("cutoff");
    auto* p = parameter("cutoff");
    p->setValueNotifyingHost(0.f);
    std::vector<float> proportions, hertz;
    for (int i = 0; i < 5; ++i)
    {
        dragBy(knob, {26.f, 0.f});
        proportions.push_back(p->getValue());
        hertz.push_back(h.proc->apvts.getRawParameterValue("cutoff")->load());
    }
    for (size_t i = 0; i < proportions.size(); ++i)
        EXPECT_NEAR(proportions[i], 0.1f * static_cast<float>(i + 1), proportionTolerance) << i;
    EXPECT_GT(hertz[4] - hertz[3], 2.f * (hertz[1] - hertz[0]));
}

TEST_F(KnobBindingTest, DoubleClickAndAltClickReturnToTheDefaultInsideAGesture)
{
    struct Case
    {
        const char* what;
        bool alt;
        const char* gestures;
    };
    // A double-click is two presses: each press opens and closes an empty drag gesture, and the
    // second one's double-click then writes the default in a gesture of its own.
    const Case cases[] = {
        {"double-click", false, "b e b e b v e"},
        {"Alt-click", true, "b v e"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& knob = knobFor("cutoff");
        auto* p = parameter("cutoff");
        h.proc->setValue("cutoff", 5000.f);
        GestureRecorder rec(p);
        const auto centre = knob.slider.getLocalBounds().toFloat().getCentre();
        if (c.alt)
            h.click(knob.slider, centre, EditorHarness::left.withFlags(juce::ModifierKeys::altModifier));
        else
            h.doubleClick(knob.slider, centre);
        EXPECT_EQ(rec.kinds(), c.gestures);
        EXPECT_FLOAT_EQ(h.proc->apvts.getRawParameterValue("cutoff")->load(), 1200.f);
        ASSERT_GE(rec.events.size(), 3u);
        EXPECT_FLOAT_EQ(rec.events[rec.events.size() - 2].normalised, p->getDefaultValue());
    }
}

TEST_F(KnobBindingTest, BindingTheSameIdKeepsTheLinkAndAnotherIdReplacesIt)
{
    auto& knob = knobFor("o1lvl");
    const auto* firstLink = knob.attachment.get();
    h.repaints();
    knob.bind("o1lvl");
    EXPECT_EQ(knob.attachment.get(), firstLink);
    EXPECT_TRUE(h.repaintsOf(knob, h.repaints()).isEmpty()) << "the same id repaints nothing";

    knob.bind("fm1ratio");
    EXPECT_NE(knob.attachment, nullptr);
    EXPECT_EQ(knob.paramId, "fm1ratio");
    EXPECT_EQ(knob.param, parameter("fm1ratio"));
    EXPECT_EQ(knob.getTooltip(), "FM 1 Ratio");
    EXPECT_EQ(knob.slider.getMinimum(), 0.5);
    EXPECT_EQ(knob.slider.getMaximum(), 16.0);
    EXPECT_FLOAT_EQ(static_cast<float>(knob.slider.getDoubleClickReturnValue()), 2.f);
    EXPECT_FALSE(h.repaintsOf(knob, h.repaints()).isEmpty());

    // The slider follows the new parameter only, and drags write only to it.
    h.proc->setValue("fm1ratio", 8.f);
    EXPECT_FLOAT_EQ(static_cast<float>(knob.slider.getValue()), 8.f);
    h.proc->setValue("o1lvl", 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(knob.slider.getValue()), 8.f);
    GestureRecorder old(parameter("o1lvl"));
    dragBy(knob, {0.f, -52.f});
    EXPECT_TRUE(old.events.empty());
    EXPECT_FLOAT_EQ(h.proc->apvts.getRawParameterValue("o1lvl")->load(), 0.1f);
    EXPECT_GT(h.proc->apvts.getRawParameterValue("fm1ratio")->load(), 8.f);
}

TEST_F(KnobBindingTest, AnIdWithoutParameterLeavesTheKnobUnbound)
{
    auto& knob = knobFor("o1lvl");
    h.repaints();
    knob.bind("nosuchparameter");
    EXPECT_EQ(knob.paramId, "nosuchparameter");
    EXPECT_EQ(knob.attachment, nullptr);
    EXPECT_EQ(knob.param, nullptr);
    EXPECT_FALSE(h.repaintsOf(knob, h.repaints()).isEmpty());

    GestureRecorder old(parameter("o1lvl"));
    dragBy(knob, {100.f, 0.f});
    EXPECT_TRUE(old.events.empty());
}

// The editor closing under a drag: the host still gets the end of the gesture.
TEST_F(KnobBindingTest, ADragOpenWhenTheKnobGoesEndsItsGesture)
{
    auto& knob = *panel_parts::knobOf(h.panel(), "res");
    GestureRecorder rec(parameter("res"));
    const auto centre = knob.slider.getLocalBounds().toFloat().getCentre();
    h.down(knob.slider, centre);
    h.drag(knob.slider, centre + juce::Point<float>(0.f, -20.f));
    ASSERT_EQ(rec.kinds(), "b v");
    h.editor.reset();
    EXPECT_EQ(rec.kinds(), "b v e");
}

TEST_F(KnobBindingTest, SliderIsASquareOfSizePlus28CentredAtTheTop)
{
    struct Case
    {
        float size;
        int knobWidth;
        juce::Rectangle<int> slider;
    };
    // Halves round away from zero.
    const Case cases[] = {
        {38.f, 77, {6, 0, 66, 66}},   // x 5.5
        {38.f, 75, {5, 0, 66, 66}},   // x 4.5
        {40.5f, 80, {6, 0, 69, 69}},  // side 68.5, x 5.75
        {40.5f, 81, {6, 0, 69, 69}},  // x 6.25
        {50.f, 69, {-5, 0, 78, 78}},  // x -4.5: wider than the knob
        {46.f, 74, {0, 0, 74, 74}},
    };
    for (const auto& c : cases)
    {
        auto* knob = h.panel().knob("res", "RES", c.size);
        knob->setBounds(0, 0, c.knobWidth, 120);
        EXPECT_EQ(knob->slider.getBounds(), c.slider) << c.size << " in " << c.knobWidth;
    }
}

} // namespace
