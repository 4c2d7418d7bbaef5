/*
 * Sends mouse presses, drags and releases straight to chips and a panel button, then checks their
 * pressed flag, a click counter and the gestures a parameter receives. The action chip and the
 * panel button raise the same counter, so the tests that read it set it to zero for each case. One
 * table of pointer paths serves both kinds of control, with the offsets stretched for the wider
 * button.
 */
#include "EditorHarness.h"

#include "editor/Layout.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

class ChipMouseTest : public ::testing::Test
{
protected:
    orx::Chip& actionChip()
    {
        auto* chip = h.panel().action("SYNC", [this] { ++clicks; });
        // At 60 by 25 the centre is (30, 12.5); the offsets in paths are chosen for this size.
        chip->setBounds(200, 400, 60, 25);
        return *chip;
    }

    orx::Chip& toggleChip(const char* id)
    {
        auto* chip = h.panel().toggle(id, "TOGGLE");
        chip->setBounds(300, 400, 60, 25);
        return *chip;
    }

    // The frame buttons are children of the panel once the front panel is built; here they only
    // need a place on it.
    orx::PanelButton& frameButton()
    {
        // The button is a member of the panel, so repeated calls reuse it: it is added only while
        // it has no parent, and its bounds, place in front and onClick are set again.
        auto& button = h.panel().browseBtn;
        if (button.getParentComponent() == nullptr)
            h.panel().addAndMakeVisible(button);
        button.setBounds(orx::L::browse);
        button.toFront(false);
        button.onClick = [this] { ++clicks; };
        return button;
    }

    juce::RangedAudioParameter* parameter(const char* id) { return h.proc->apvts.getParameter(id); }

    EditorHarness h;
    int clicks = 0;
};

// Where the pointer goes between the press at the centre and the release.
struct Path
{
    const char* what;
    std::vector<juce::Point<float>> drags; // offsets from the press point
    juce::Point<float> release;            // offset from the press point
    int clicks;
};

// On the chip, release offset (29, 11.5) lands on (59, 24), still inside, while (30, 0) lands on x
// = 60, and the right edge itself counts as outside. In the fourth row the second drag is at y =
// 72.5, still outside, before the release at (35, 14.5).
const Path paths[] = {
    {"release inside", {}, {0.f, 0.f}, 1},
    {"release near the edge inside", {{20.f, 0.f}}, {29.f, 11.5f}, 1},
    {"leave and release outside", {{100.f, 0.f}}, {100.f, 0.f}, 0},
    {"leave and come back", {{100.f, 0.f}, {0.f, 60.f}}, {5.f, 2.f}, 1},
    {"release just past the right edge", {}, {30.f, 0.f}, 0},
};

TEST_F(ChipMouseTest, ChipClicksOnReleaseInsideOnly)
{
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.what);
        clicks = 0;
        auto& chip = actionChip();
        const auto centre = chip.getLocalBounds().toFloat().getCentre();
        h.down(chip, centre);
        EXPECT_TRUE(chip.pressed);
        for (const auto& d : path.drags)
            h.drag(chip, centre + d);
        // The last drag may lie outside the chip: leaving it does not clear pressed, and the place
        // of the release alone decides the click.
        EXPECT_TRUE(chip.pressed) << "pressed until the release";
        h.up(chip, centre + path.release);
        EXPECT_FALSE(chip.pressed);
        EXPECT_EQ(clicks, path.clicks);
    }
}

TEST_F(ChipMouseTest, PanelButtonClicksOnReleaseInsideOnly)
{
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.what);
        clicks = 0;
        auto& button = frameButton();
        const auto centre = button.getLocalBounds().toFloat().getCentre();
        // The button's centre is 52 from its right edge, the chip's 30.
        const auto scale = juce::Point<float>(52.f / 30.f, 1.f);
        h.down(button, centre);
        EXPECT_TRUE(button.pressed);
        // Scaled, the offset 30 becomes 52 and again meets the right edge, and 29 becomes about
        // 50.3, just inside; y offsets stay as they are.
        for (const auto& d : path.drags)
            h.drag(button, centre + d * scale);
        h.up(button, centre + path.release * scale);
        EXPECT_FALSE(button.pressed);
        EXPECT_EQ(clicks, path.clicks);
    }
}

// The popup click (right button, or Control with any button) never presses a chip, but it
// presses and clicks a panel button like any other.
TEST_F(ChipMouseTest, PopupClicksAreIgnoredByChipsButPressPanelButtons)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
    };
    const Case cases[] = {
        {"right", EditorHarness::right},
        {"Control-left", EditorHarness::ctrlLeft},
        {"Control-right", EditorHarness::right.withFlags(juce::ModifierKeys::ctrlModifier)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        clicks = 0;
        auto& chip = actionChip();
        auto& toggle = toggleChip("chordon");
        GestureRecorder rec(parameter("chordon"));
        const auto centre = chip.getLocalBounds().toFloat().getCentre();
        h.down(chip, centre, c.mods);
        EXPECT_FALSE(chip.pressed);
        h.up(chip, centre, c.mods);
        h.clickCentre(toggle, c.mods);
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(toggle.lit);
        EXPECT_TRUE(rec.events.empty());

        // The handler is set only now, so the clicks above covered a chip without one.
        int raised = 0;
        chip.onRightClick = [&](const juce::MouseEvent&) { ++raised; };
        h.clickCentre(chip, c.mods);
        EXPECT_EQ(raised, 1) << "raised when set";
        EXPECT_FALSE(chip.pressed);
        EXPECT_EQ(clicks, 0);

        // The counter is still 0 here, so the 1 expected below can come only from the button.
        auto& button = frameButton();
        h.down(button, button.getLocalBounds().toFloat().getCentre(), c.mods);
        EXPECT_TRUE(button.pressed);
        h.up(button, button.getLocalBounds().toFloat().getCentre(), c.mods);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(ChipMouseTest, ToggleFlipsItsParameterInOneGesture)
{
    struct Case
    {
        const char* id;
        float from; // normalised
        float to;
    };
    // A click goes to the far end, not to one minus the value: 0.25 becomes 1, not 0.75, and 0.75
    // becomes 0, not 0.25.
    const Case cases[] = {
        {"chordon", 0.f, 1.f},
        {"chordon", 1.f, 0.f},
        {"m1amt", 0.5f, 1.f},  // exactly half reads as off
        {"m1amt", 0.75f, 0.f}, // above half reads as on
        {"m1amt", 0.25f, 1.f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " from " + juce::String(c.from));
        auto* p = parameter(c.id);
        p->setValueNotifyingHost(c.from);
        auto& chip = toggleChip(c.id);
        // The recorder is made after the starting value is set, so that change is not among its
        // events.
        GestureRecorder rec(p);
        h.clickCentre(chip);
        EXPECT_EQ(p->getValue(), c.to);
        EXPECT_EQ(rec.kinds(), "b v e");
    }

    // And back again with the next click.
    auto& chip = toggleChip("chordon");
    parameter("chordon")->setValueNotifyingHost(0.f);
    h.clickCentre(chip);
    h.clickCentre(chip);
    EXPECT_EQ(parameter("chordon")->getValue(), 0.f);
}

TEST_F(ChipMouseTest, ToggleWithoutParameterWritesNothing)
{
    // The recorder needs a parameter that exists; watching chordon shows that the click on the
    // unknown id did not write to that one instead.
    auto& chip = toggleChip("nosuchparameter");
    GestureRecorder rec(parameter("chordon"));
    h.clickCentre(chip);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_FALSE(chip.lit);
}

} // namespace
