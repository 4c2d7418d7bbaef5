/*
 * Tests what the panel's factory functions hand back: module frames, knobs, chips, menu chips and
 * choice rows, with their parent, bounds, text and starting state. The fixture's harness supplies
 * a processor and an open editor. A test asks the panel for a control, then inspects the returned
 * object and, for most kinds, the panel's own list of such controls. The later tests check the
 * frame's fixed buttons and wheels, a menu answer that outlives the editor, and a drawn snapshot.
 */
#include "EditorHarness.h"

#include "editor/Layout.h"
#include "editor/MenuPresenter.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

constexpr float pi = juce::MathConstants<float>::pi;

class PanelFrameTest : public ::testing::Test
{
protected:
    orx::Panel& panel() { return h.panel(); }
    juce::RangedAudioParameter* parameter(const char* id) { return h.proc->apvts.getParameter(id); }

    // GoogleTest builds a new fixture for every test, so controls appended by one test are gone in
    // the next.
    EditorHarness h;
};

TEST_F(PanelFrameTest, ModuleAppendsAFrameWithoutControlsOrHighlight)
{
    // The panel may already hold modules, so the test counts from here instead of expecting an
    // empty list.
    const auto before = panel().modules.size();
    auto& osc = panel().module("OSC 1", orx::L::osc1, orx::col::ledOsc);
    EXPECT_EQ(&osc, &panel().modules.back());
    auto& filter = panel().module("FILTER", orx::L::filter, orx::col::ledFilt);
    ASSERT_EQ(panel().modules.size(), before + 2);
    EXPECT_EQ(&filter, &panel().modules.back());

    // Fetched by index after both appends, because a growing container can move its elements and
    // leave the earlier reference osc dangling.
    const auto& m = panel().modules[before];
    EXPECT_EQ(m.title, "OSC 1");
    EXPECT_EQ(m.area, juce::Rectangle<int>(82, 102, 259, 222));
    EXPECT_EQ(m.led, orx::col::ledOsc);
    EXPECT_TRUE(m.controls.isEmpty());
    EXPECT_TRUE(m.neon.isTransparent());
    EXPECT_TRUE(m.neonSource.isEmpty());
}

TEST_F(PanelFrameTest, InnerRectangleKeepsTheModuleMargins)
{
    // The margins are 14 pixels left and right and 12 above and below: x 82 + 14 = 96, y 102 + 12
    // = 114, width 259 - 28 = 231, height 222 - 24 = 198.
    EXPECT_EQ(orx::Panel::inner(orx::L::osc1), juce::Rectangle<int>(96, 114, 231, 198));
    EXPECT_EQ(orx::Panel::inner(orx::L::mem), juce::Rectangle<int>(348, 550, 694, 230));
    // Too small for its margins: 20 - 28 and 16 - 24 are both negative, so the size stops at zero
    // while the corner still moves in by 14 and 12.
    EXPECT_EQ(orx::Panel::inner({10, 20, 20, 16}), juce::Rectangle<int>(24, 32, 0, 0));
}

TEST_F(PanelFrameTest, KnobRowCentresEachKnobInItsColumn)
{
    struct Case
    {
        const char* what;
        std::vector<float> sizes;
        int x0, width, top;
        std::vector<juce::Rectangle<int>> bounds;
    };
    // The expected bounds follow from whole-number columns of width / count. A knob is as wide as
    // its column or its size + 28, whichever is larger, and size + 44 high, fractions dropped. In
    // the mixed row 200 / 3 gives columns of 66 with centres at 33, 99 and 165; the 52 knob is 80
    // wide, so it starts at 165 - 40 = 125.
    const Case cases[] = {
        {"three in OSC 1", {38.f, 38.f, 38.f}, 96, 231, 150,
         {{96, 150, 77, 82}, {173, 150, 77, 82}, {250, 150, 77, 82}}},
        {"wider than their columns overlap", {60.f, 60.f}, 10, 100, 0, {{-9, 0, 88, 104}, {41, 0, 88, 104}}},
        {"fractional and mixed sizes", {40.5f, 30.f, 52.f}, 0, 200, 5,
         {{-1, 5, 68, 84}, {66, 5, 66, 74}, {125, 5, 80, 96}}},
        {"one knob, odd span", {38.f}, 300, 101, 40, {{300, 40, 101, 82}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::Array<orx::Knob*> row;
        // One parameter serves the whole row, as only the sizes enter the expected bounds.
        for (const float size : c.sizes)
            row.add(panel().knob("res", "RES", size));
        orx::Panel::placeKnobRow(row, c.x0, c.width, c.top);
        for (int k = 0; k < row.size(); ++k)
            EXPECT_EQ(row[k]->getBounds(), c.bounds[static_cast<size_t>(k)]) << "knob " << k;
    }
}

TEST_F(PanelFrameTest, KnobFactoryMakesABoundKnobWithItsSliderSettings)
{
    // Local to the test, so it goes before the panel does. A JUCE component being destroyed
    // detaches its children without deleting them, and the knob stays with the panel.
    juce::Component holder;
    struct Case
    {
        juce::Component* parent;
        juce::Component* expectedParent;
    };
    // A null parent means the panel itself. With another parent the knob still joins the panel's
    // list.
    for (const auto& c : {Case {nullptr, &panel()}, Case {&holder, &holder}})
    {
        auto* knob = panel().knob("cutoff", "CUTOFF", 46.f, c.parent);
        EXPECT_EQ(panel().knobs.getLast(), knob);
        EXPECT_EQ(knob->getParentComponent(), c.expectedParent);
        EXPECT_TRUE(knob->isVisible());
        EXPECT_EQ(knob->label, "CUTOFF");
        EXPECT_EQ(knob->size, 46.f);
        EXPECT_EQ(knob->lnf.size, 46.f);
        EXPECT_EQ(knob->paramId, "cutoff");
        EXPECT_EQ(knob->param, parameter("cutoff"));
        EXPECT_NE(knob->attachment, nullptr);
        EXPECT_EQ(knob->getTooltip(), "Cutoff");

        const auto& s = knob->slider;
        EXPECT_EQ(s.getParentComponent(), knob);
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ(s.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ(s.getTextBoxWidth(), 0);
        EXPECT_EQ(s.getTextBoxHeight(), 0);
        // JUCE measures rotary angles clockwise from twelve o'clock, so 1.25 pi is lower left and
        // 2.75 pi lower right, a sweep of 1.5 pi or 270 degrees.
        EXPECT_EQ(s.getRotaryParameters().startAngleRadians, 1.25f * pi);
        EXPECT_EQ(s.getRotaryParameters().endAngleRadians, 2.75f * pi);
        EXPECT_TRUE(s.getRotaryParameters().stopAtEnd);
        EXPECT_EQ(s.getMouseDragSensitivity(), 260);
        EXPECT_FALSE(s.getVelocityBasedMode());
        EXPECT_EQ(s.getVelocitySensitivity(), 1.0);
        EXPECT_EQ(s.getVelocityThreshold(), 1);
        EXPECT_EQ(s.getVelocityOffset(), 0.0);
        EXPECT_FALSE(s.getVelocityModeIsSwappable());
        // The slider draws through the look-and-feel held by its own knob, which carries that
        // knob's size; a shared one could not serve knobs of different sizes.
        EXPECT_EQ(&s.getLookAndFeel(), &knob->lnf);
        EXPECT_TRUE(s.isPaintingUnclipped());
        EXPECT_TRUE(s.isDoubleClickReturnEnabled());
        // Compared as floats with a small tolerance, since the attachment converts the default
        // from its normalised form.
        EXPECT_FLOAT_EQ(static_cast<float>(s.getDoubleClickReturnValue()), 1200.f);
        EXPECT_EQ(s.getMinimum(), 20.0);
        EXPECT_EQ(s.getMaximum(), 20000.0);
    }
}

TEST_F(PanelFrameTest, ChipFactoriesMakeUnlitChipsOnTheirParent)
{
    juce::Component holder;
    // The SAVE chip's callback captures this by reference, so it may run only while the test body
    // is active.
    int actions = 0;
    struct Case
    {
        const char* what;
        orx::Chip* chip;
        juce::Component* parent;
        const char* text;
        juce::var pid;
    };
    // The factories run as the array is built, in the order written. Toggles keep their parameter
    // id in the property pid; action chips have none, and reading a missing property yields a void
    // var, which equals the empty pid here.
    const Case cases[] = {
        {"toggle", panel().toggle("chordon", "CHORD"), &panel(), "CHORD", "chordon"},
        {"toggle on a page", panel().toggle("arplatch", "LATCH", &holder), &holder, "LATCH", "arplatch"},
        {"action", panel().action("SAVE", [&] { ++actions; }), &panel(), "SAVE", {}},
        {"action on a page", panel().action("CLEAR", {}, &holder), &holder, "CLEAR", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(panel().chips.contains(c.chip));
        EXPECT_EQ(c.chip->getParentComponent(), c.parent);
        EXPECT_TRUE(c.chip->isVisible());
        EXPECT_EQ(c.chip->text, c.text);
        EXPECT_EQ(c.chip->fontSize, 15.f);
        EXPECT_FALSE(c.chip->lit);
        EXPECT_FALSE(c.chip->pressed);
        EXPECT_TRUE(c.chip->litColour.isTransparent());
        EXPECT_EQ(c.chip->getProperties()["pid"], c.pid);
    }
    // Index 2 is the SAVE action. Its callback is called directly, without a mouse press.
    cases[2].chip->onClick();
    EXPECT_EQ(actions, 1);
}

TEST_F(PanelFrameTest, MenuChipAndChoiceFactoriesShowTheCurrentValue)
{
    // Set before the controls exist. No tick runs in between, so the text and the lit chip checked
    // below must be right as soon as the factories return.
    h.proc->setValue("dlytime", 5.f);
    h.proc->setValue("lfo1wave", 3.f);
    juce::Component holder;

    auto* menuChip = panel().menuChip("dlytime", "DELAY ", &holder);
    EXPECT_EQ(panel().menuChips.getLast(), menuChip);
    EXPECT_EQ(menuChip->getParentComponent(), &holder);
    EXPECT_TRUE(menuChip->isVisible());
    EXPECT_EQ(menuChip->text, "DELAY 1/8");
    EXPECT_EQ(menuChip->fontSize, 15.f);

    auto* row = panel().choice("lfo1wave", {"SIN", "TRI", "SAW", "SQR", "S&H"}, 0);
    EXPECT_EQ(panel().choices.getLast(), row);
    EXPECT_EQ(row->getParentComponent(), &panel());
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->chipHeight, 25);
    EXPECT_FALSE(row->equalWidths);
    EXPECT_EQ(row->offset, 0);
    ASSERT_EQ(row->chips.size(), 5);
    juce::StringArray texts;
    for (int i = 0; i < row->chips.size(); ++i)
    {
        const auto* chip = row->chips[i];
        texts.add(chip->text);
        EXPECT_EQ(chip->getParentComponent(), row);
        EXPECT_TRUE(chip->isVisible());
        EXPECT_EQ(chip->fontSize, 15.f);
        // The value is the chip's index, so 3 lights the fourth chip, SQR, and no other.
        EXPECT_EQ(chip->lit, i == 3) << i;
    }
    EXPECT_EQ(texts.joinIntoString(","), "SIN,TRI,SAW,SQR,S&H");
}

TEST_F(PanelFrameTest, FrameControlsStartAsTheirRolesSay)
{
    struct Case
    {
        // A reference, so the checks read the panel's own button.
        const orx::PanelButton& button;
        const char* label;
        float fontSize;
        juce::Colour colour;
    };
    const Case cases[] = {
        {panel().browseBtn, "BROWSE", 16.f, orx::col::label}, {panel().advBtn, "ADVANCED", 16.f, orx::col::label},
        {panel().octDownBtn, "OCT -", 15.f, orx::col::label}, {panel().octUpBtn, "OCT +", 15.f, orx::col::label},
        {panel().saveBtn, "SAVE", 16.f, orx::col::accent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.button.label, c.label);
        EXPECT_EQ(c.button.fontSize, c.fontSize);
        EXPECT_EQ(c.button.colour, c.colour);
        EXPECT_FALSE(c.button.lit);
        EXPECT_FALSE(c.button.pressed);
    }
    EXPECT_EQ(panel().pitchWheel.label, "PITCH");
    EXPECT_TRUE(panel().pitchWheel.bipolar);
    EXPECT_EQ(panel().modWheel.label, "MOD");
    EXPECT_FALSE(panel().modWheel.bipolar);
    // An opaque component promises to paint its whole area, which lets JUCE skip what lies behind
    // it.
    EXPECT_TRUE(panel().keys.isOpaque());
    EXPECT_EQ(panel().tooltips.getParentComponent(), &panel());
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 1600, 1090));
}

// A menu's answer that arrives after the editor is gone must find nothing to act on.
TEST_F(PanelFrameTest, LateMenuResultAfterTheEditorIsGoneDoesNothing)
{
    // Declared before the presenter, which writes into it by reference; the click hands the
    // callback over and no menu opens.
    orx::menus::Result answer;
    orx::menus::setPresenter([&](const juce::PopupMenu&, const juce::PopupMenu::Options&, orx::menus::Result result) {
        answer = std::move(result);
    });
    auto* chip = panel().menuChip("chorus", "CHORUS ");
    chip->setBounds(900, 450, 120, 25);
    h.clickCentre(*chip);
    ASSERT_TRUE(answer != nullptr) << "the click showed the menu";

    // The value and the recorder are taken before the editor goes; the parameter belongs to the
    // processor, which survives the reset.
    const float before = h.proc->apvts.getRawParameterValue("chorus")->load();
    GestureRecorder rec(parameter("chorus"));
    h.editor.reset();
    // 3 stands for a picked item and 0 is JUCE's result for a dismissed menu. Neither may reach
    // the deleted chip or change the parameter.
    answer(3);
    answer(0);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(h.proc->apvts.getRawParameterValue("chorus")->load(), before);
    // The presenter refers to a local of this test, so it is cleared before that local goes.
    orx::menus::setPresenter({});
}

TEST_F(PanelFrameTest, FactoryControlsSnapshot)
{
    auto& p = panel();
    p.module("OSC 1", orx::L::osc1, orx::col::ledOsc);
    // This is (96, 114, 231, 198), so the knob row starts at y 154 and the bottom chips, 25 high,
    // at 312 - 25 = 287. The menu chip begins at x 176, 10 pixels after the toggle ends at 166.
    const auto area = orx::Panel::inner(orx::L::osc1);
    juce::Array<orx::Knob*> row {p.knob("o1lvl", "LEVEL", 38.f), p.knob("o1shape", "WAVE", 38.f),
                                 p.knob("pwm", "PWM", 38.f)};
    orx::Panel::placeKnobRow(row, area.getX(), area.getWidth(), area.getY() + 40);
    p.choice("o1mode", {"ANALOG", "SUPERSAW", "FM", "WAVETABLE"}, 0)
        ->setBounds(area.getX(), area.getY(), area.getWidth(), 55);
    p.toggle("chordon", "CHORD")->setBounds(area.getX(), area.getBottom() - 25, 70, 25);
    p.menuChip("dlytime", "DELAY ")->setBounds(area.getX() + 80, area.getBottom() - 25, 110, 25);
    const auto file = EditorHarness::snapshot(p, "panel-factories", 0.5f);
    // The test passes once the file is written; how the picture looks is left to whoever opens it.
    EXPECT_TRUE(file.existsAsFile());
}

} // namespace
