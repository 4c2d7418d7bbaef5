#include "EditorHarness.h"

#include "editor/Fonts.h"
#include "editor/KnobBodyCache.h"
#include "editor/Textures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using editor_testing::EditorHarness;

constexpr const char* probeTag = "window probe: ";

// Run on a screen of its own by FirstSizeFollowsTheScreenHeight, in a child program: opens an
// editor and prints what the toolkit reports of the screen and the editor's first size.
TEST(EditorWindowProbe, DISABLED_PrintsTheFirstSize)
{
    EditorHarness h(EditorHarness::WindowSize::firstFromScreen);
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(primary, nullptr);
    std::printf("%s%d %d %d %d\n", probeTag, primary->userArea.getHeight(), primary->totalArea.getHeight(),
                h.editor->getWidth(), h.editor->getHeight());
    std::fflush(stdout);
}

// Runs the probe on the display and returns its line ("userHeight totalHeight width height").
juce::String probeOn(const std::string& display)
{
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    // The child is bounded twice: by timeout, and by the wait here.
    if (!child.start(juce::StringArray {"env", "DISPLAY=" + juce::String(display), "timeout", "30", self,
                                        "--gtest_also_run_disabled_tests", "--gtest_filter=EditorWindowProbe.*"}))
        return {};
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(30000);
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(probeTag))
            return line.fromFirstOccurrenceOf(probeTag, false, false);
    return "no probe line in: " + output;
}

// Each screen height on a virtual screen of its own: the toolkit reports the display's user area
// as its whole area on Linux, and the first size follows that height.
TEST(EditorWindowTest, FirstSizeFollowsTheScreenHeight)
{
    struct Case
    {
        int screenHeight;
        const char* probe; // user-area height, whole height, editor width and height
    };
    const Case cases[] = {
        {1200, "1200 1200 1600 1090"},
        {1000, "1000 1000 1335 910"},
        {900, "900 900 1188 810"},
        {600, "600 600 800 545"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screenHeight);
        testing_support::PrivateScreen screen(1920, c.screenHeight);
        ASSERT_FALSE(screen.displayName().empty()) << "Xvfb did not start";
        EXPECT_EQ(probeOn(screen.displayName()), c.probe);
    }
}

TEST(EditorWindowTest, FirstSizeAtTheScaleLimitsAndWithoutADisplay)
{
    struct Case
    {
        int userAreaHeight; // 0: no display
        float scale;
        int width;
        int height;
    };
    const Case cases[] = {
        {0, 0.8f, 1280, 872},
        {3000, 1.f, 1600, 1090},
        {1180, 1.f, 1600, 1090},
        {1179, 1089.f / 1090.f, 1598, 1089},
        {636, 546.f / 1090.f, 801, 546},
        {635, 0.5f, 800, 545},
        {100, 0.5f, 800, 545},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userAreaHeight);
        juce::Displays::Display display;
        display.userArea = display.totalArea = {0, 0, 1920, c.userAreaHeight};
        const auto* primary = c.userAreaHeight > 0 ? &display : nullptr;
        EXPECT_EQ(orx::OrnivaEditor::initialScale(primary), c.scale);
        EXPECT_EQ(orx::OrnivaEditor::initialSize(primary), juce::Point<int>(c.width, c.height));
    }
}

TEST(EditorWindowTest, ResizesWithinItsLimitsAtTheFixedAspect)
{
    EditorHarness h;
    auto& editor = *h.editor;
    EXPECT_TRUE(editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 800);
    EXPECT_EQ(constrainer->getMinimumHeight(), 545);
    EXPECT_EQ(constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1635);
    EXPECT_EQ(constrainer->getFixedAspectRatio(), 1600.0 / 1090.0);

    int cornerResizers = 0;
    for (auto* child : editor.getChildren())
        cornerResizers += dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(cornerResizers, 1);

    struct Case
    {
        juce::Rectangle<int> asked;
        juce::Rectangle<int> given;
    };
    const Case cases[] = {
        {{0, 0, 4000, 3000}, {0, 0, 2400, 1635}},
        {{0, 0, 300, 200}, {0, 0, 800, 545}},
        {{0, 0, 1468, 1000}, {0, 0, 1468, 1000}},
    };
    for (const auto& c : cases)
    {
        editor.setBoundsConstrained(c.asked);
        EXPECT_EQ(editor.getBounds(), c.given) << c.asked.toString();
    }
}

// Every component inside the panel with its bounds.
std::map<juce::Component*, juce::Rectangle<int>> boundsInside(juce::Component& c)
{
    std::map<juce::Component*, juce::Rectangle<int>> all;
    for (auto* child : c.getChildren())
    {
        all[child] = child->getBounds();
        all.merge(boundsInside(*child));
    }
    return all;
}

TEST(EditorWindowTest, ResizingScalesThePanelAndMovesNothingInsideIt)
{
    EditorHarness h;
    auto& panel = h.panel();
    auto* knob = panel.knob("cutoff", "CUTOFF", 46.f);
    knob->setBounds(100, 120, 80, 90);
    panel.choice("lfo1wave", {"SIN", "TRI", "SAW", "SQR", "S&H"}, 0)->setBounds(650, 400, 200, 25);
    const auto before = boundsInside(panel);

    h.editor->setSize(2000, 1362);
    EXPECT_EQ(panel.getTransform(), juce::AffineTransform::scale(1.25f));
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 1600, 1090));
    EXPECT_EQ(boundsInside(panel), before);
    EXPECT_EQ(h.editor->getLocalArea(knob, knob->getLocalBounds().toFloat()),
              juce::Rectangle<float>(125.f, 150.f, 100.f, 112.5f));
}

TEST(EditorWindowTest, LookCachesLiveAsLongAsAnyEditor)
{
    using orx::KnobBodyCacheUser;
    auto fontsHeld = [] { return orx::Fonts::instance().get(); };
    auto texturesHeld = [] { return orx::Tex::instance().get(); };

    EditorHarness h;
    EXPECT_EQ(KnobBodyCacheUser::count(), 1);
    std::unique_ptr<juce::AudioProcessorEditor> second(h.proc->createEditor());
    EXPECT_EQ(KnobBodyCacheUser::count(), 2);

    orx::Fonts::get();
    orx::Tex::get();
    orx::knobBodyCache()[46] = juce::Image(juce::Image::ARGB, 8, 8, true);
    const auto* fonts = fontsHeld();
    const auto* textures = texturesHeld();

    second.reset();
    EXPECT_EQ(KnobBodyCacheUser::count(), 1);
    EXPECT_EQ(fontsHeld(), fonts);
    EXPECT_EQ(texturesHeld(), textures);
    EXPECT_EQ(orx::knobBodyCache().size(), 1u);

    h.editor.reset();
    EXPECT_EQ(KnobBodyCacheUser::count(), 0);
    EXPECT_EQ(fontsHeld(), nullptr);
    EXPECT_EQ(texturesHeld(), nullptr);
    EXPECT_TRUE(orx::knobBodyCache().empty());

    // A new editor makes them again on first use: measuring text as its panel is built, or
    // painting.
    std::unique_ptr<orx::OrnivaEditor> third(dynamic_cast<orx::OrnivaEditor*>(h.proc->createEditor()));
    EXPECT_EQ(KnobBodyCacheUser::count(), 1);
    third->panel->stopTimer();
    third->panel->action("PAINTED", {})->setBounds(100, 100, 80, 25);
    EditorHarness::snapshot(*third, "editor-third", 0.5f);
    ASSERT_NE(fontsHeld(), nullptr);
    EXPECT_NE(fontsHeld()->boldFace, nullptr);
    EXPECT_TRUE(orx::Tex::get().metal.isValid());

    third.reset();
    EXPECT_EQ(KnobBodyCacheUser::count(), 0);
    EXPECT_EQ(fontsHeld(), nullptr);
}

TEST(EditorWindowTest, EditorFillsItselfAndPanelTicksEvery33ms)
{
    EditorHarness h;
    std::unique_ptr<orx::OrnivaEditor> fresh(dynamic_cast<orx::OrnivaEditor*>(h.proc->createEditor()));
    EXPECT_TRUE(fresh->panel->isTimerRunning());
    EXPECT_EQ(fresh->panel->getTimerInterval(), 33);
    EXPECT_TRUE(fresh->panel->isOpaque());
    EXPECT_EQ(fresh->getNumChildComponents(), 2) << "the panel and the corner resizer";
    EXPECT_EQ(fresh->getChildComponent(0), fresh->panel.get());

    // The editor's own fill shows wherever the panel does not cover it: here the row below the
    // panel (rows 1088..1091 painted, the panel ends at 1090); under the panel it leaves out.
    fresh->setSize(1600, 1091);
    juce::Image image(juce::Image::RGB, 4, 4, true);
    juce::Graphics g(image);
    g.setOrigin(0, -1088);
    fresh->paint(g);
    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), 0xFF0A0908u);
    EXPECT_EQ(image.getPixelAt(2, 0).getARGB(), 0xFF000000u);
}

} // namespace
