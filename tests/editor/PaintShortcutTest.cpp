#include "editor/EditorHarness.h"
#include "editor/KnobBodyCache.h"
#include "editor/Layout.h"
#include "editor/PaintProbe.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// The paint's shortcuts against what they stand for: each picture is painted once the short way
// and once the long way, and the two are compared pixel by pixel at window widths whose scales
// put the panel's parts on whole pixels (1600), on halves and quarters (800, 2400) and between
// them (1234, 1999).
namespace
{
using editor_testing::EditorHarness;
using paint_probe::channelGap;

constexpr int widths[] = { 800, 1234, 1600, 1999, 2400 };

// The gaps between two pictures of one size, pixel by pixel: the largest, and how many exceed `step`.
struct Gaps
{
    int largest = 0;
    int beyondStep = 0;
};

Gaps gaps(const juce::Image& a, const juce::Image& b, int step = 255)
{
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    Gaps result;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const int gap = channelGap(pa.getPixelColour(x, y), pb.getPixelColour(x, y));
            result.largest = std::max(result.largest, gap);
            result.beyondStep += gap > step ? 1 : 0;
        }
    return result;
}

int largestDifference(const juce::Image& a, const juce::Image& b) { return gaps(a, b).largest; }

// The whole window painted as its peer paints it, over a background.
juce::Image window(orx::OrnivaEditor& editor, juce::Colour background)
{
    juce::Image image(juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(background);
    editor.paintEntireComponent(g, true);
    return image;
}

// The window painted with a shortcut switched off (drawn), then on: the first paint with it
// makes what it keeps, the second copies that.
struct BothWays
{
    juce::Image drawn, made, copied;
};

BothWays paintBothWays(orx::OrnivaEditor& editor, bool& shortcutOn)
{
    BothWays paints;
    shortcutOn = false;
    paints.drawn = window(editor, juce::Colours::black);
    shortcutOn = true;
    paints.made = window(editor, juce::Colours::black);
    paints.copied = window(editor, juce::Colours::black);
    return paints;
}

// The panel's height at a window width, and one row more, so that a strip below the panel is
// the window's own to fill.
int heightFor(int width) { return width * orx::L::designHeight / orx::L::designWidth + 1; }

} // namespace

// The window fills only what the panel leaves uncovered: painted over a colour it never uses,
// the window shows the same pixels as painted over its own fill, so every pixel the fill left out
// was painted by the panel.
TEST(PaintShortcut, WindowFillLeavesOnlyThePanelOut)
{
    EditorHarness h;
    const juce::Colour ownFill(0xFF0A0908), never(0xFFFF00FF);
    for (const int w : widths)
    {
        SCOPED_TRACE(w);
        h.editor->setSize(w, heightFor(w));
        EXPECT_EQ(largestDifference(window(*h.editor, ownFill), window(*h.editor, never)), 0);
    }
}

// A knob body copied from its device image against the body resampled from its oversampled image
// on every paint. Both resample the same image by the same placement; the device image composes
// that placement from the scale and the body's sub-pixel position instead of from the whole
// transform, so float rounding may move a sample by one of the resampler's 1/256 steps: one
// 8-bit step at most. Blur (a copy resampled again, or placed off the pixel grid) would move the
// knurled rim's edges by far more.
TEST(PaintShortcut, CopiedKnobBodiesMatchResampledOnes)
{
    EditorHarness h;
    auto& copy = orx::Knob::KnobLnf::copyDeviceBodies;
    for (const int w : widths)
    {
        SCOPED_TRACE(w);
        h.editor->setSize(w, heightFor(w));
        copy = false;
        const auto resampled = window(*h.editor, juce::Colours::black);
        copy = true;
        orx::knobDeviceBodyCache().clear();
        const auto made = window(*h.editor, juce::Colours::black);    // makes the device bodies
        const auto copied = window(*h.editor, juce::Colours::black);  // copies them
        EXPECT_LE(largestDifference(resampled, made), 1);
        EXPECT_EQ(largestDifference(made, copied), 0);
    }
    copy = true;
}

// The scope while its activity moves, its still layers kept as pictures against them drawn on
// every paint. A kept layer is first flattened over nothing and then laid over what lies below,
// where drawing it directly lays each of its strokes over that in turn: 8-bit compositing rounds
// differently in the two orders, a step or two at the translucent glow and edges (three where
// the preview's five glow strokes overlap the activity, at a few pixels). Not visible; a layer
// resampled or a text moved by a row would be tens of steps apart.
TEST(PaintShortcut, KeptScopeLayersMatchDrawnOnes)
{
    EditorHarness h;
    auto& scope = h.panel().display;
    scope.clockMs = [] { return 4321.0; };
    scope.level = 0.9f;
    scope.badges.add({ "LFO", orx::col::neonLfo });
    auto& keep = orx::Display::keepStillLayers;
    for (const int w : widths)
    {
        SCOPED_TRACE(w);
        h.editor->setSize(w, heightFor(w));
        const auto paints = paintBothWays(*h.editor, keep);
        const auto apart = gaps(paints.drawn, paints.made, 2);
        EXPECT_LE(apart.largest, 3);
        EXPECT_LE(apart.beyondStep, 20) << "three steps apart only here and there";
        EXPECT_EQ(largestDifference(paints.made, paints.copied), 0);
    }
}

// The keyboard kept as a picture against it drawn on every paint, with keys lit so that the
// pressed faces are in it. The picture is the same paint moved by whole device pixels, and the
// software renderer is not exact under such moves: it rounds a flattened curve's ends to 1/256 of
// a pixel and runs along a nearly flat segment from there, so the float rounding of where a
// rounded key corner lies can change one anti-aliased pixel of it by up to an eighth of its
// contrast. The direct paint moved by 16 whole pixels differs from itself the same way (up to 21
// steps at 1234 wide, 9 at 2400); apart from such single corner pixels, a step at most. Blur or a
// key moved by a pixel would put whole edges tens of steps apart.
TEST(PaintShortcut, KeptKeysMatchDrawnOnes)
{
    EditorHarness h;
    auto& keys = h.panel().keys;
    auto& keep = orx::Keys::keepAsPicture;
    for (const int note : { 36, 49, 60, 64 })
        keys.lit[static_cast<std::size_t>(note)] = true;
    for (const int w : widths)
    {
        SCOPED_TRACE(w);
        h.editor->setSize(w, heightFor(w));
        const auto paints = paintBothWays(*h.editor, keep);
        const auto apart = gaps(paints.drawn, paints.made, 2);
        EXPECT_LE(apart.largest, 32);
        EXPECT_LE(apart.beyondStep, 48) << "more than two steps apart only at single corner pixels";
        EXPECT_EQ(largestDifference(paints.made, paints.copied), 0);
    }
}

