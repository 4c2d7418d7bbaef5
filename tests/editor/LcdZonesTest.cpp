/*
 * Plays presses, drags and releases on the panel's LCD and records which callback answers. Both
 * callbacks append to one string list, so a single expected text fixes the kind of call, its
 * direction and how many came. The list is emptied before each press and read twice: after the
 * drag, when it must still be empty, and after the release.
 */
#include "EditorHarness.h"

#include "editor/Layout.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;

// The LCD strip is 826 wide: a release in its first 64 units steps back, one beyond width - 64
// steps on, anywhere else clicks. The release's float position decides.
TEST(LcdZonesTest, ReleasePositionPicksStepBackClickOrStepOn)
{
    EditorHarness h;
    auto& lcd = h.panel().lcd;
    if (lcd.getParentComponent() == nullptr)
        h.panel().addAndMakeVisible(lcd);
    lcd.setBounds(orx::L::lcd);
    // Puts the strip above its siblings without taking the keyboard focus.
    lcd.toFront(false);

    juce::StringArray raised;
    lcd.onStep = [&](int direction) { raised.add("step " + juce::String(direction)); };
    lcd.onClick = [&] { raised.add("click"); };

    struct Case
    {
        const char* what;
        juce::Point<float> press;
        juce::Point<float> release;
        juce::ModifierKeys mods;
        const char* result;
    };
    // The right limit is 826 - 64 = 762: exactly 762 still clicks and 762.1 steps on, a difference
    // that whole-number positions would lose.
    const Case cases[] = {
        {"left zone", {63.5f, 30.f}, {63.5f, 30.f}, EditorHarness::left, "step -1"},
        {"left edge", {0.f, 30.f}, {0.f, 30.f}, EditorHarness::left, "step -1"},
        {"just past the left zone", {64.f, 30.f}, {64.f, 30.f}, EditorHarness::left, "click"},
        {"middle", {413.f, 30.f}, {413.f, 30.f}, EditorHarness::left, "click"},
        {"just before the right zone", {762.f, 30.f}, {762.f, 30.f}, EditorHarness::left, "click"},
        {"right zone", {762.1f, 30.f}, {762.1f, 30.f}, EditorHarness::left, "step 1"},
        {"right button", {800.f, 30.f}, {800.f, 30.f}, EditorHarness::right, "step 1"},
        {"released below the strip", {400.f, 30.f}, {400.f, 200.f}, EditorHarness::left, "click"},
        {"pressed in a zone, released in the middle", {10.f, 30.f}, {300.f, 30.f}, EditorHarness::left, "click"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        raised.clear();
        h.down(lcd, c.press, c.mods);
        if (c.release != c.press)
            h.drag(lcd, c.release, c.mods);
        EXPECT_TRUE(raised.isEmpty()) << "nothing before the release";
        h.up(lcd, c.release, c.mods);
        EXPECT_EQ(raised.joinIntoString(", "), c.result);
    }
}

} // namespace
