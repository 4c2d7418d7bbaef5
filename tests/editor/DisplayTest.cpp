/*
 * Tests the scope by comparing pictures of it pixel by pixel: what moves with the clock, what a
 * changed setting alters, and which pixels have to stay still. The tests write straight into the
 * display's fields and the processor's meters, then paint, without calling a refresh. Time reaches
 * the scope only through the clock function set by the fixture, so a picture can be repeated by
 * putting nowMs back. GoogleTest builds the fixture anew for each test, but within a test the
 * changes add up.
 */
#include "EditorHarness.h"

#include "editor/Display.h"
#include "editor/Palette.h"
#include "support/ScreenGrab.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;

// A scope on its own, 340 x 222 as on the panel, with a clock the test sets.
class DisplayTest : public ::testing::Test
{
protected:
    DisplayTest()
    {
        display.setSize(340, 222);
        // Reads nowMs at the moment of painting, so a test moves time by changing the member
        // between two pictures.
        display.clockMs = [this] { return nowMs; };
    }

    juce::Image picture() { return display.createComponentSnapshot(display.getLocalBounds(), true, 1.f); }

    // A sound playing: a few badges, the level up, the performer running.
    void makeActive()
    {
        display.patch.ftype = 0;
        display.patch.poles = 4;
        display.patch.res = 0.55f;
        display.patch.o1shape = 0.6f;
        display.cutoff = 1200.f;
        display.voices = 3;
        display.badges.add({ "ARP", orx::col::accent });
        display.badges.add({ "LFO", orx::col::neonLfo });
        display.badges.add({ "SPACE", orx::col::ledMod });
        display.level = 0.8f;
        proc->meters.performerFlag = true;
        proc->meters.beatPos = 12.3;
    }

    // Members are built in this order and destroyed in reverse: JUCE has to be up before the
    // processor and the scope, and the scope holds a reference to the processor, so it has to go
    // first.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    orx::Display display { *proc };
    double nowMs = 1234567.0;
};

TEST_F(DisplayTest, WithoutActivityNothingMovesWithTheClock)
{
    const auto before = picture();
    nowMs += 500.0;
    EXPECT_TRUE(testing_support::samePixels(before, picture()));
    display.badges.add({ "LFO", orx::col::neonLfo }); // badges alone draw nothing
    EXPECT_TRUE(testing_support::samePixels(before, picture()));
}

TEST_F(DisplayTest, TheActivityLayerMovesWithTheClockAndRepeatsWithIt)
{
    makeActive();
    const auto first = picture();
    EXPECT_TRUE(testing_support::samePixels(first, picture())); // the same clock, the same picture
    nowMs += 250.0;
    EXPECT_FALSE(testing_support::samePixels(first, picture()));
    nowMs -= 250.0;
    EXPECT_TRUE(testing_support::samePixels(first, picture()));
}

TEST_F(DisplayTest, AnyShownSettingChangesThePicture)
{
    const auto plain = picture();
    struct Case
    {
        const char* what;
        std::function<void(orx::Display&)> change;
    };
    const Case cases[] = {
        { "shape", [](orx::Display& d) { d.patch.o1shape = 2.5f; } },
        { "mode", [](orx::Display& d) { d.patch.o1mode = 2; } },
        { "filter type", [](orx::Display& d) { d.patch.ftype = 4; } },
        { "cutoff", [](orx::Display& d) { d.cutoff = 300.f; } },
        { "voices", [](orx::Display& d) { d.voices = 5; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh scope for each case, so that one change cannot hide behind an earlier one; the
        // fixture's own display stays plain.
        orx::Display changed(*proc);
        changed.setSize(340, 222);
        c.change(changed);
        EXPECT_FALSE(testing_support::samePixels(
            plain, changed.createComponentSnapshot(changed.getLocalBounds(), true, 1.f)));
    }
}

// The refresh repaints only the glass: whatever the scope shows, moving or set, leaves every
// pixel around the glass as it was, at whole and fractional scales.
TEST_F(DisplayTest, EverythingThatChangesStaysOnTheGlass)
{
    struct State
    {
        const char* what;
        std::function<void()> set;
    };
    // The states build on one another and their order matters: "later" needs the activity that
    // "active" started, and "fading" lowers the level of the sound set just before it.
    const State states[] = {
        { "still", [] {} },
        { "active", [this] { makeActive(); } },
        { "later", [this] { nowMs += 333.0; } },
        { "another sound",
          [this] {
              display.patch.o1mode = 2;
              display.patch.ftype = 4;
              display.cutoff = 250.f;
              display.voices = 16;
              display.badges.add({ "REVERSE", juce::Colour(0xFFFF7AD9) });
          } },
        { "fading", [this] { display.level = 0.01f; } },
        { "silent", [this] { display.level = 0.f; } },
    };
    for (const float scale : { 0.5f, 0.77f, 1.f, 1.25f, 1.5f })
    {
        SCOPED_TRACE(scale);
        // Silences the scope left by the previous scale, so that the reference picture starts
        // without level or badges. The patch, cutoff and voices carry over, which is harmless
        // because the reference is taken anew at each scale.
        display.level = 0.f;
        display.badges.clearQuick();
        // The glass lies 4 units inside the 340 x 222 scope. Its scaled edges are rounded
        // outwards, so a pixel it covers only in part counts as glass: at 0.77 the sides at 3.08
        // and 258.72 become 3 and 259.
        const auto glass = juce::Rectangle<float>(4.f, 4.f, 332.f, 214.f)
                               .transformedBy(juce::AffineTransform::scale(scale))
                               .getSmallestIntegerContainer();
        const auto first = display.createComponentSnapshot(display.getLocalBounds(), true, scale);
        for (const auto& state : states)
        {
            SCOPED_TRACE(state.what);
            state.set();
            const auto now = display.createComponentSnapshot(display.getLocalBounds(), true, scale);
            // The assertion ends the test at the first differing pixel, instead of reporting
            // thousands.
            for (int y = 0; y < now.getHeight(); ++y)
                for (int x = 0; x < now.getWidth(); ++x)
                    if (!glass.contains(x, y))
                        ASSERT_EQ(now.getPixelAt(x, y), first.getPixelAt(x, y)) << x << "," << y;
        }
    }
}

TEST_F(DisplayTest, TinyScopesPaintWithoutFailing)
{
    makeActive();
    // Sizes that are small both ways, narrow but tall, wide but low, and a single pixel.
    for (const auto& size : { juce::Point<int>(20, 10), juce::Point<int>(30, 300), juce::Point<int>(300, 23),
                              juce::Point<int>(1, 1) })
    {
        display.setSize(size.x, size.y);
        EXPECT_EQ(picture().getWidth(), size.x);
    }
}

TEST_F(DisplayTest, SnapshotsOfTheScope)
{
    const auto idle = EditorHarness::snapshot(display, "scope-idle");
    makeActive();
    const auto active = EditorHarness::snapshot(display, "scope-active");
    EXPECT_TRUE(idle.existsAsFile());
    EXPECT_TRUE(active.existsAsFile());
}

} // namespace
