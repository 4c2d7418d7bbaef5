// The scope as its window shows it while it animates: each frame the refresh repaints only its
// glass, which is opaque, so the window paints neither the panel nor the bezel under it. What the
// screen then shows must be what painting the whole window at that moment gives.
#include "EditorHarness.h"

#include "editor/PaintProbe.h"
#include "editor/Palette.h"
#include "support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
using editor_testing::EditorHarness;

class ScopeOnScreen : public ::testing::Test
{
protected:
    // A screen of its own: on the display the other test programs share, their windows could
    // come between this window and the screen grab.
    static void SetUpTestSuite()
    {
        static const testing_support::PrivateScreen ownScreen(1920, 1200);
        if (!ownScreen.displayName().empty())
            setenv("DISPLAY", ownScreen.displayName().c_str(), 1);
    }

    static void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // Lets the window paint what was asked and put it on the screen. A window still waiting for
    // the server to take its last frame paints later, from its own timer: a busy machine gets a
    // few rounds.
    void showRepaints()
    {
        for (int round = 0; round < 4; ++round)
        {
            h.editor->getPeer()->performAnyPendingRepaintsNow();
            runMessageLoop(100);
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    EditorHarness h;
    double nowMs = 50000.0;
};

TEST_F(ScopeOnScreen, GlassRepaintsShowWhatAWholePaintGives)
{
    auto& scope = h.panel().display;
    scope.clockMs = [this] { return nowMs; };
    scope.patch = h.proc->buildPatch(120.0);
    scope.voices = 12;
    scope.badges.add({ "LFO", orx::col::neonLfo });
    scope.badges.add({ "SPACE", orx::col::ledMod });
    scope.level = 0.9f;

    // A whole width (the panel on whole pixels) and one between.
    for (const int width : { 1600, 1234 })
    {
        SCOPED_TRACE(width);
        h.editor->setSize(width, width * 1090 / 1600);
        h.editor->repaint();
        showRepaints();
        for (int frame = 0; frame < 3; ++frame)
        {
            nowMs += 33.0;
            scope.repaintGlass();
            showRepaints();
        }

        const auto onScreen = testing_support::grabScreen(h.editor->getScreenBounds());
        ASSERT_TRUE(onScreen.isValid());
        const auto whole = h.editor->createComponentSnapshot(h.editor->getLocalBounds(), true, 1.f);
        ASSERT_EQ(onScreen.getBounds(), whole.getBounds());

        // The glass drawn as a repaint of its own against the window drawn whole. Outside the
        // scope, a step at most. On it, the repaint draws everything moved by the glass's whole
        // pixels against the window's, and the renderer is not exact under such moves: a few
        // anti-aliased pixels of the moving strokes and particles differ by a few steps (4 at 7
        // pixels at 1600 wide). A bezel or panel left unpainted, or the glass shifted by a pixel,
        // would put whole edges tens of steps apart.
        const auto scopeArea = h.editor->getLocalArea(&scope, scope.getLocalBounds()).expanded(2);
        int largest = 0, beyondOne = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
            {
                const int gap = paint_probe::channelGap(onScreen.getPixelAt(x, y), whole.getPixelAt(x, y));
                if (!scopeArea.contains(x, y))
                    ASSERT_LE(gap, 1) << "outside the scope at " << x << "," << y;
                largest = std::max(largest, gap);
                beyondOne += gap > 1 ? 1 : 0;
            }
        EXPECT_LE(largest, 6);
        EXPECT_LE(beyondOne, 40);
    }
}

} // namespace
