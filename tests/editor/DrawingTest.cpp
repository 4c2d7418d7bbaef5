#include "editor/Drawing.h"
#include "editor/Palette.h"
#include "editor/Textures.h"
#include "editor/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace paint_probe;

class DrawingTest : public ::testing::Test
{
protected:
    ~DrawingTest() override { orx::Tex::instance().reset(); } // a test may have broken a texture

    PaintingScope scope;
};

TEST_F(DrawingTest, AlphaByteRoundsToTheNearestAndClampsBothEnds)
{
    struct Case
    {
        float alpha;
        int expected;
    };
    const Case cases[] = {
        { -1.f, 0 },   { 0.f, 0 },      { std::numeric_limits<float>::quiet_NaN(), 0 },
        { 0.025f, 6 }, { 0.5f, 128 },   { 0.999f, 255 },
        { 1.f, 255 },  { 4.f, 255 },    { std::numeric_limits<float>::infinity(), 255 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::alphaByte(c.alpha), c.expected) << c.alpha;
}

// A white glowing line along row 50, 2 wide, over nothing: the widest glow stroke reaches from
// row 43 to 57, and row 43 is covered by that stroke alone; row 49 lies under all five.
TEST_F(DrawingTest, GlowStrokesTakeTheirAlphaFromTheIntensity)
{
    struct Case
    {
        float intensity;
        int outerAlpha; // row 43: the widest stroke only, alpha 0.25 x 0.1 x intensity
    };
    const Case cases[] = { { 0.f, 0 }, { 1.f, 6 }, { 40.f, 255 }, { 100.f, 255 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.intensity);
        juce::Path line;
        line.startNewSubPath(10.f, 50.f);
        line.lineTo(90.f, 50.f);
        const auto image = picture(100, 100, juce::Colours::transparentBlack, [&](juce::Graphics& g) {
            orx::drawGlow(g, line, juce::Colours::white, 2.f, c.intensity);
        });
        EXPECT_EQ(at(image, 50, 43).getAlpha(), c.outerAlpha);
        EXPECT_EQ(at(image, 50, 49).getAlpha(), 255); // the sharp line is the colour itself
        EXPECT_EQ(at(image, 50, 41).getAlpha(), 0);   // beyond the widest stroke
        if (c.intensity >= 40.f)
            for (const int row : { 43, 44, 45, 46, 47, 48 })
                EXPECT_EQ(at(image, 50, static_cast<float>(row)).getAlpha(), 255) << row;
        if (c.intensity == 0.f)
            for (const int row : { 44, 45, 46, 47 })
                EXPECT_EQ(at(image, 50, static_cast<float>(row)).getAlpha(), 0) << row;
    }
}

// A face at (10, 8, 40, 20) over white. Its highlight row lies one below the top (two when
// pressed); the drop shadow reaches 2.5 below the face, or 1 below the resting face when pressed.
TEST_F(DrawingTest, ButtonFaceHighlightAndPressedOffsets)
{
    struct Case
    {
        const char* name;
        bool pressed;
        float corner;
        int highlightRow;
        bool highlighted;
        bool shadowAtRow30;
    };
    const Case cases[] = {
        { "resting", false, 6.f, 9, true, true },
        { "pressed", true, 6.f, 10, true, false },
        { "corner half the width", false, 20.f, 9, false, true },
        { "corner over half the width, pressed", true, 24.f, 10, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image = picture(60, 40, juce::Colours::white, [&](juce::Graphics& g) {
            orx::fillButtonFace(g, { 10.f, 8.f, 40.f, 20.f }, c.corner, c.pressed);
        });
        const int lift = brightness(at(image, 30, static_cast<float>(c.highlightRow)))
                       - brightness(at(image, 30, static_cast<float>(c.highlightRow + 2)));
        if (c.highlighted)
            EXPECT_GT(lift, 45); // white alpha 31 over the face's dark grey
        else
            EXPECT_LT(std::abs(lift), 12); // only the gradient's own slope
        // Row 30 lies half under the resting face's shadow and clear of the pressed one's.
        EXPECT_EQ(brightness(at(image, 30, 30)) < 600, c.shadowAtRow30);
    }
}

TEST_F(DrawingTest, PlateOverAMissingTextureShowsTheFallbackColour)
{
    const juce::Rectangle<float> area(10.f, 10.f, 180.f, 100.f);
    const auto rowSpread = [](const juce::Image& image, int y) {
        int lo = 765, hi = 0;
        for (int x = 30; x < 170; ++x)
        {
            lo = std::min(lo, brightness(image.getPixelAt(x, y)));
            hi = std::max(hi, brightness(image.getPixelAt(x, y)));
        }
        return hi - lo;
    };
    const auto draw = [&](juce::Graphics& g) { orx::plate(g, area, 10.f); };

    const auto brushed = picture(200, 120, juce::Colours::black, draw);
    EXPECT_GT(rowSpread(brushed, 60), 6) << "the brushed metal varies along a row";

    orx::Tex::get().metalDark = juce::Image();
    const auto fallback = picture(200, 120, juce::Colours::black, draw);
    EXPECT_EQ(rowSpread(fallback, 60), 0);
    // The fallback colour under the plate's light: a little lighter at the top, darker lower down.
    EXPECT_LE(difference(at(fallback, 100, 60), orx::textureFallback), 24);
    EXPECT_GT(brightness(at(fallback, 100, 14)), brightness(at(fallback, 100, 90)));
}

TEST_F(DrawingTest, ModuleHeaderPutsTheLedAndTitleAtTheTopLeftCorner)
{
    const juce::Rectangle<float> area(20.f, 30.f, 400.f, 100.f);
    const auto led = orx::col::ledMod;
    const auto image = picture(460, 150, juce::Colours::black, [&](juce::Graphics& g) {
        orx::moduleHeader(g, area, "MOD MATRIX", led);
    });
    EXPECT_EQ(at(image, 20 + 18.5f, 30 + 20.5f), led);
    EXPECT_GT(brightness(at(image, 20 + 11.f, 30 + 20.5f)), 0) << "the glow around the LED";

    const auto title = boundsOfNear(image, image.getBounds(), orx::col::label, 40);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GE(title.getX(), 20 + 31);
    EXPECT_LE(title.getX(), 20 + 31 + 4);
    EXPECT_GE(title.getY(), 30 + 10);
    EXPECT_LE(title.getBottom(), 30 + 31);
}

TEST_F(DrawingTest, ModuleTitleLongerThanItsSpaceStaysInsideIt)
{
    const auto image = picture(460, 80, juce::Colours::black, [](juce::Graphics& g) {
        orx::moduleHeader(g, { 0.f, 0.f, 460.f, 80.f }, "A TITLE MUCH TOO LONG FOR THE SPACE A MODULE HEADER GIVES IT",
                          orx::col::ledOsc);
    });
    const auto title = boundsOfNear(image, image.getBounds(), orx::col::label, 40);
    EXPECT_LE(title.getRight(), 31 + 300);
    EXPECT_GT(title.getRight(), 31 + 280); // the space is used up to the ellipsis
}

// What a kept layer holds, as pictures its parts are taken from: nothing, all opaque, a glowing
// wave across a mostly empty picture, a glare fading out towards a corner, a lone pixel, and sizes
// that leave the last band and cell short.
struct LayerPicture
{
    const char* what;
    int w, h;
    std::function<void(juce::Graphics&)> paint;
};

const LayerPicture layerPictures[] = {
    { "empty", 120, 80, [](juce::Graphics&) {} },
    { "opaque", 121, 79, [](juce::Graphics& g) { g.fillAll(juce::Colours::darkgreen); } },
    { "wave", 333, 215,
      [](juce::Graphics& g) {
          juce::Path wave;
          wave.startNewSubPath(10.f, 107.f);
          for (int i = 1; i <= 120; ++i)
              wave.lineTo(10.f + 313.f * static_cast<float>(i) / 120.f,
                          107.f + 60.f * std::sin(static_cast<float>(i) * 0.1f));
          orx::drawGlow(g, wave, orx::col::trace, 2.f, 0.6f);
      } },
    { "glare", 332, 214, [](juce::Graphics& g) { orx::glare(g, { 0.f, 0.f, 332.f, 214.f }); } },
    { "screen", 341, 223, [](juce::Graphics& g) { orx::screen(g, { 0.5f, 0.5f, 340.f, 222.f }, 4.f); } },
    { "one pixel", 97, 50, [](juce::Graphics& g) { g.setColour(juce::Colours::white); g.fillRect(61, 33, 1, 1); } },
};

TEST_F(DrawingTest, LayerPartsCopyEveryPixelThatShowsOnceAndTheyAreOpaqueOnlyWhereItIs)
{
    for (const auto& c : layerPictures)
    {
        SCOPED_TRACE(c.what);
        juce::Image image(juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g(image);
            c.paint(g);
        }
        std::vector<int> copies(static_cast<std::size_t>(c.w * c.h), 0);
        int copied = 0, showing = 0;
        for (const auto& part : orx::DeviceLayer::visibleParts(image))
        {
            ASSERT_TRUE(image.getBounds().contains(part.area));
            for (int y = part.area.getY(); y < part.area.getBottom(); ++y)
                for (int x = part.area.getX(); x < part.area.getRight(); ++x)
                {
                    ++copies[static_cast<std::size_t>(y * c.w + x)];
                    ++copied;
                    if (part.opaque)
                        ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 255) << x << "," << y;
                }
        }
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const int n = copies[static_cast<std::size_t>(y * c.w + x)];
                ASSERT_LE(n, 1) << "parts overlap at " << x << "," << y;
                if (image.getPixelAt(x, y).getAlpha() != 0)
                {
                    ++showing;
                    ASSERT_EQ(n, 1) << "left out at " << x << "," << y;
                }
            }
        // Where most of the picture is empty, most of it is not copied.
        if (showing * 3 < c.w * c.h)
            EXPECT_LT(copied * 2, c.w * c.h);
    }
}

// A kept layer drawn where the area being repainted starts on odd and even device pixels, at
// whole and fractional scales. Over nothing, a picture copied where it was painted gives the same
// pixels as painting directly (over other pixels, one flattened first rounds its translucent
// edges differently: the window's own comparison bounds that). Copied two pixels on, a step at
// most: the renderer is not exact under whole-pixel moves (the keyboard's comparison explains).
// Painted once for each of the four ways its start can fall, then only copied.
TEST_F(DrawingTest, KeptLayerMatchesItsDirectPaintAndIsPaintedOnceForEachStart)
{
    for (const float scale : { 1.f, 0.77f, 1.5f })
    {
        SCOPED_TRACE(scale);
        orx::DeviceLayer layer;
        int paints = 0;
        const juce::Rectangle<float> area(3.f, 5.f, 90.f, 60.f);
        const auto content = [&](juce::Graphics& g) {
            ++paints;
            orx::screen(g, area, 4.f);
            orx::glare(g, area.reduced(4.f));
        };
        const auto target = [&](juce::Point<int> origin, bool kept) {
            juce::Image image(juce::Image::ARGB, 160, 120, true);
            juce::Graphics g(image);
            g.setOrigin(origin);
            g.addTransform(juce::AffineTransform::scale(scale));
            if (kept)
                layer.draw(g, area.expanded(2.f), content); // the lit edge reaches below the area
            else
                content(g);
            return image;
        };
        struct Start
        {
            juce::Point<int> origin;
            int tolerance;
        };
        const Start starts[] = { { { 0, 0 }, 0 }, { { 1, 0 }, 0 }, { { 0, 1 }, 0 },
                                 { { 1, 1 }, 0 }, { { 2, 0 }, 1 }, { { 11, 7 }, 1 } };
        for (const auto& start : starts)
        {
            const auto direct = target(start.origin, false);
            const auto kept = target(start.origin, true);
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    ASSERT_LE(channelGap(kept.getPixelAt(x, y), direct.getPixelAt(x, y)), start.tolerance)
                        << start.origin.toString() << " at " << x << "," << y;
        }
        const int paintsOnce = paints;
        EXPECT_EQ(paintsOnce, 6 + 4) << "each direct paint, and one picture for each start";
        for (const auto& start : starts)
            target(start.origin, true);
        EXPECT_EQ(paints, paintsOnce);
        layer.outdate();
        target({ 0, 0 }, true);
        EXPECT_EQ(paints, paintsOnce + 1);
    }
}

} // namespace
