/*
 * Paints the panel into off-screen images and checks the result pixel by pixel, without a window.
 * The first tests pin how the cached background picks its scale, when it is rebuilt and that a
 * repeated paint copies it. The next ones sample the background, the logo and the look without
 * textures. The highlight tests then light one module and compare its picture with an unlit one.
 * Since highlights are painted over the same cache, a plain picture has to be taken at the same
 * scale as the lit one, or differences in the background would count as highlight.
 */
#include "editor/EditorHarness.h"
#include "editor/Fonts.h"
#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/Textures.h"
#include "editor/UiText.h"
#include "editor/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using editor_testing::EditorHarness;
using namespace paint_probe;

// The panel's own painting (background and highlights, no child components) at a pixel scale.
juce::Image panelPicture(orx::Panel& panel, float scale = 1.f)
{
    return picture(orx::L::designWidth, orx::L::designHeight, juce::Colours::transparentBlack,
                   [&panel](juce::Graphics& g) { panel.paint(g); }, scale);
}

// A paint into a tiny target whose physical pixel scale is `scale`: the cache follows the scale,
// whatever the size of the target.
void paintAtScale(orx::Panel& panel, float scale)
{
    // Eight by eight pixels are enough because the panel builds its whole cache from the scale
    // alone; the clip of this target does not shrink it.
    juce::Image target(juce::Image::ARGB, 8, 8, true);
    juce::Graphics g(target);
    // The transform is what carries the scale to the panel, so it has to be set before the paint.
    g.addTransform(juce::AffineTransform::scale(scale));
    panel.paint(g);
}

// The address of the pixel buffer stands for the cache: the same address after a paint means no
// new image was made. It is compared, never read through.
const void* cacheIdentity(const orx::Panel& panel) { return panel.bgImage.getPixelData(); }

TEST(PanelBackgroundScale, FollowsThePixelScaleWithinOneToThree)
{
    struct Case
    {
        float physical;
        float expected;
    };
    // Values between 1 and 3 come back unchanged, so 2.25 stays 2.25, and finite ones outside are
    // clamped. Infinity does not count as a large scale: it gives 1, like 0 and NaN, while 4.5
    // gives 3.
    const Case cases[] = {
        { 0.5f, 1.f }, { 0.8f, 1.f },  { 1.f, 1.f }, { 1.25f, 1.25f }, { 1.5f, 1.5f },
        { 2.f, 2.f },  { 2.25f, 2.25f }, { 3.f, 3.f }, { 4.5f, 3.f },
        { 0.f, 1.f },  { std::numeric_limits<float>::quiet_NaN(), 1.f },
        { std::numeric_limits<float>::infinity(), 1.f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::Panel::backgroundScale(c.physical), c.expected) << c.physical;
}

TEST(PanelBackgroundScale, RepaintsOnlyWhenTheScaleMovesByMoreThanTheSlack)
{
    struct Case
    {
        bool cached;
        float cachedScale;
        float wanted;
        bool outdated;
    };
    // The slack works in both directions: from a cache at 2, a move of 0.04 up or down is kept and
    // one of 0.06 is not. Without a cache the answer is true even when the two scales are equal,
    // as in 2 and 2.
    const Case cases[] = {
        { false, 0.f, 1.f, true },   { false, 2.f, 2.f, true }, // nothing cached yet
        { true, 2.f, 2.f, false },   { true, 2.f, 2.04f, false }, { true, 2.f, 1.96f, false },
        { true, 2.f, 2.06f, true },  { true, 2.f, 1.94f, true },  { true, 3.f, 3.f, false },
        { true, 1.f, 1.5f, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::Panel::backgroundOutdated(c.cached, c.cachedScale, c.wanted), c.outdated)
            << c.cached << " " << c.cachedScale << " -> " << c.wanted;
}

TEST(PanelPaint, CacheIsSizedByTheTargetsPixelScale)
{
    EditorHarness h;
    auto& panel = h.panel();
    struct Step
    {
        float scale;
        int width, height;
        bool rebuilt;
    };
    // The steps share one panel, so their order matters: each is judged against the cache the one
    // before it left. After 2.04 the cache is still at 2, so 2.0625 is 0.0625 away and rebuilds
    // it. The width is then 1600 * 2.0625 = 3300, and the height 1090 * 2.0625 = 2248.125 becomes
    // 2248.
    const Step steps[] = {
        { 0.8f, 1600, 1090, true },  // below 1 the cache stays at the design size
        { 1.f, 1600, 1090, false },
        { 2.f, 3200, 2180, true },
        { 2.04f, 3200, 2180, false }, // within the slack: the old image is kept
        { 2.0625f, 3300, 2248, true },
        { 4.5f, 4800, 3270, true },   // at most 3
        { 4.f, 4800, 3270, false },   // still above 3: not rebuilt
    };
    // Starting from null makes the first paint count as a rebuild.
    const void* previous = nullptr;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.scale);
        paintAtScale(panel, s.scale);
        EXPECT_EQ(panel.bgImage.getWidth(), s.width);
        EXPECT_EQ(panel.bgImage.getHeight(), s.height);
        EXPECT_EQ(cacheIdentity(panel) != previous, s.rebuilt);
        previous = cacheIdentity(panel);
    }
}

TEST(PanelPaint, SecondPaintAtTheSameScaleOnlyCopiesTheCache)
{
    EditorHarness h;
    auto& panel = h.panel();
    // This paint fills the cache, so the identity has to be read after it.
    const auto first = panelPicture(panel);
    const auto* cache = cacheIdentity(panel);

    // A mark put into the cache shows in the next paint: the background is copied, not redrawn.
    const auto mark = juce::Colour(0xFFFF00FF);
    // At scale 1 the cache has one pixel per design unit, so the same coordinates find the mark in
    // the cache and in the picture.
    panel.bgImage.setPixelAt(800, 1000, mark);
    const auto second = panelPicture(panel);
    EXPECT_EQ(cacheIdentity(panel), cache);
    EXPECT_EQ(at(second, 800, 1000), mark);
    EXPECT_EQ(at(second, 801, 1000), at(first, 801, 1000));
}

TEST(PanelPaint, BackgroundAtScaleOne)
{
    EditorHarness h;
    const auto image = panelPicture(h.panel());

    // Wood means red at least as strong as green and more than 8 above blue. Grey compares red
    // with blue alone, so a green tint would not be noticed.
    const auto isWood = [](juce::Colour c) { return c.getRed() > c.getBlue() + 8 && c.getRed() >= c.getGreen(); };
    const auto isGrey = [](juce::Colour c) { return std::abs(c.getRed() - c.getBlue()) < 24; };
    // Two columns in each cheek, near the top, middle and bottom, so a cheek that stops short or
    // is missing on one side fails.
    for (const float x : { 20.f, 30.f, 1570.f, 1580.f })
        for (const float y : { 200.f, 545.f, 1000.f })
            EXPECT_TRUE(isWood(at(image, x, y))) << "cheek at " << x << ", " << y;

    // The face between the left cheek and the first column of modules, and the wheel block.
    const auto face = at(image, 67, 400);
    EXPECT_TRUE(isGrey(face));
    EXPECT_GT(brightness(face), 3 * 0x18);
    EXPECT_TRUE(isGrey(at(image, 137, 950)));
    EXPECT_GT(brightness(at(image, 137, 950)), 3 * 0x12);

    EXPECT_EQ(at(image, 800, 1000), juce::Colour(0xFF0B0A09)); // the keyboard bed
    EXPECT_EQ(at(image, 1540, 1080), juce::Colour(0xFF0B0A09));
    EXPECT_LT(brightness(at(image, 800, 812)), brightness(at(image, 800, 820))) << "the dark lip below the face";

    // The four screw heads: light grey beside the slot, brighter than the face around them.
    struct Screw
    {
        float x, y, slotDegrees;
    };
    // Each x and y is the top left of a head whose centre lies 7 further right and down; the angle
    // is that of its slot.
    const Screw screws[] = { { 62, 10, 20 }, { 1524, 10, -35 }, { 62, 788, 70 }, { 1524, 788, 5 } };
    for (const auto& s : screws)
    {
        SCOPED_TRACE(juce::String(s.x) + ", " + juce::String(s.y));
        // Samples 3.5 from the centre at a right angle to the slot, which keeps the point off the
        // dark line. For the first screw the angle is 20 + 90 = 110 degrees, giving about (67.8,
        // 20.3) around the centre (69, 17).
        const float across = juce::degreesToRadians(s.slotDegrees + 90.f);
        const auto head = at(image, s.x + 7.f + 3.5f * std::cos(across), s.y + 7.f + 3.5f * std::sin(across));
        EXPECT_TRUE(isGrey(head));
        // The face is sampled 3 to the left of the head at the height of its centre, so both
        // points lie under nearly the same light.
        EXPECT_GT(brightness(head), brightness(at(image, s.x - 3.f, s.y + 7.f)) + 60);
        EXPECT_LT(brightness(at(image, s.x + 7.f, s.y + 7.f)), brightness(head)) << "the slot is dark";
    }
}

TEST(PanelPaint, LogoWordAccentXAndSubtitle)
{
    EditorHarness h;
    const auto image = panelPicture(h.panel());

    // Where the X should begin: the text starts at 82, then come the width of the word with its
    // space and a gap of 4. The width is measured with the font in use, so the test does not
    // depend on fixed glyph sizes.
    const int xLeft = static_cast<int>(orx::Fonts::logo(36.f).getStringWidthFloat("ORNIVA ") + 4.f + 82.f);
    const auto x = boundsOfNear(image, { 82, 30, 400, 40 }, orx::col::accent, 30);
    ASSERT_FALSE(x.isEmpty());
    EXPECT_GE(x.getX(), xLeft);
    EXPECT_LT(x.getX(), xLeft + 8);
    EXPECT_LT(x.getRight(), xLeft + 40);

    const auto word = boundsOfNear(image, { 82, 30, 400, 40 }, orx::col::label, 30);
    ASSERT_FALSE(word.isEmpty());
    EXPECT_LT(word.getX(), 88);
    EXPECT_LT(word.getRight(), xLeft) << "the word ends before the X";
    EXPECT_GE(word.getY(), 30);
    EXPECT_LE(word.getBottom(), 71);

    // The search starts at 70, left of the expected 82, so a subtitle drawn too far left is found
    // and fails instead of being cut off by the region.
    const auto subtitle = boundsOfNear(image, { 70, 66, 400, 24 }, orx::col::dim, 40);
    ASSERT_FALSE(subtitle.isEmpty());
    EXPECT_GE(subtitle.getX(), 82);
    EXPECT_LT(subtitle.getX(), 86);
    EXPECT_GE(subtitle.getY(), 70);
    EXPECT_LE(subtitle.getBottom(), 86);
    EXPECT_LE(subtitle.getRight(), 82 + 330);
}

TEST(PanelPaint, MissingTexturesLeaveTheShadingOverTheFallbacks)
{
    EditorHarness h;
    auto& tex = orx::Tex::get();
    // The images must be emptied before the first paint, because the background is drawn into the
    // cache once and later paints would not look at the textures again.
    tex.wood = tex.woodR = tex.metal = tex.metalDark = juce::Image();
    const auto image = panelPicture(h.panel());
    // The textures are shared by the whole process, so the emptied set is dropped here to keep it
    // from later tests.
    orx::Tex::instance().reset();

    // A cheek is only its shading over the dark fill; the face shows the fallback under its light.
    EXPECT_LT(brightness(at(image, 26, 545)), 3 * 0x14);
    for (const float x : { 60.f, 64.f, 70.f, 76.f })
        EXPECT_EQ(at(image, x, 500), at(image, 58, 500)) << x;
    // The tolerance leaves room for the light painted over the fallback colour.
    EXPECT_LE(difference(at(image, 60, 500), orx::textureFallback), 30);
}

// Highlights: what a module's neon adds over the cached background.
class PanelHighlight : public ::testing::Test
{
protected:
    // Adds a FILTER module only if the panel has none. The reference points into the panel's own
    // list, so setting the neon through it changes the next paint.
    orx::ModuleInfo& testModule()
    {
        auto& modules = h.panel().modules;
        if (modules.empty())
            h.panel().module("FILTER", orx::L::filter, orx::col::ledFilt);
        return modules.front();
    }

    // The pixels that differ between two pictures.
    static juce::Rectangle<int> changed(const juce::Image& a, const juce::Image& b)
    {
        // The result is a bounding box, so it can also hold pixels that did not change; it is
        // empty exactly when the pictures agree. Both must have the same size, since the loops
        // follow a.
        juce::Rectangle<int> found;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    found = found.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : found.getUnion({ x, y, 1, 1 });
        return found;
    }

    EditorHarness h;
};

TEST_F(PanelHighlight, TagEndsFourteenInsideTheModuleWhateverItsText)
{
    const juce::Rectangle<int> area(813, 102, 353, 222);
    const auto markWidth = orx::Fonts::symbol(13.f).getStringWidthFloat(orx::utf8("◉ "));
    // The empty text still gets a tag: its width is then just the mark plus the padding of 18.
    for (const char* source : { "ON", "LFO", "ENV", "VELOCITY", "MOD WHEEL", "AFTERTOUCH", "" })
    {
        SCOPED_TRACE(source);
        const auto box = orx::Panel::highlightTag(area, source);
        const float tw = markWidth + orx::Fonts::bold(13.f, 0.08f).getStringWidthFloat(source);
        // The right edge is fixed, so a longer text pushes the left edge outwards. Here the module
        // ends at 813 + 353 = 1166 and the tag at 1152.
        EXPECT_FLOAT_EQ(box.getRight(), static_cast<float>(area.getRight() - 14));
        EXPECT_FLOAT_EQ(box.getWidth(), tw + 18.f);
        EXPECT_FLOAT_EQ(box.getY(), static_cast<float>(area.getY() + 9));
        EXPECT_FLOAT_EQ(box.getHeight(), 22.f);
    }
}

TEST_F(PanelHighlight, NeonDrawsRingsAndTagAroundTheModule)
{
    auto& m = testModule();
    // Taken before the neon is set, as the reference for everything the highlight adds.
    const auto plain = panelPicture(h.panel());
    m.neon = orx::col::neonLfo;
    m.neonSource = "LFO";
    const auto lit = panelPicture(h.panel());

    const auto area = m.area;
    const auto drawn = changed(plain, lit);
    EXPECT_TRUE(area.expanded(15).contains(drawn)) << "within the refresh's repaint of the module grown by 16";
    // The glow has to get more than 12 past the left edge, so an outline alone would not pass.
    EXPECT_LT(drawn.getX(), area.getX() - 12);

    // The sharp outline along the module's edge and the tag's outline pull their pixels towards
    // the neon colour (the lines are thin, so their pixels are only partly covered).
    const auto towardsNeon = [&](float x, float y) {
        // The lit pixel must be less than half as far from the neon colour as the plain one: 300
        // away before means under 150 now.
        return difference(at(lit, x, y), orx::col::neonLfo) * 2 < difference(at(plain, x, y), orx::col::neonLfo);
    };
    EXPECT_TRUE(towardsNeon(static_cast<float>(area.getCentreX()), static_cast<float>(area.getBottom())));
    const auto tag = orx::Panel::highlightTag(area, "LFO");
    EXPECT_TRUE(towardsNeon(tag.getCentreX(), tag.getBottom()));
    // Shrinking by 3 leaves the tag's outline out of the count, so the matching pixels come from
    // inside it.
    EXPECT_GT(countNear(lit, tag.toNearestInt().reduced(3), orx::col::neonLfo, 60), 0) << "the tag's text";
}

TEST_F(PanelHighlight, NoneForATransparentNeonOrWhileAdvancedShows)
{
    auto& m = testModule();
    const auto plain = panelPicture(h.panel());

    // The colour keeps its red, green and blue and loses only its alpha, so the paint must test
    // the alpha. The cast picks the 8-bit overload; a plain 0 would be ambiguous with the float
    // one.
    m.neon = orx::col::neonWheel.withAlpha(static_cast<juce::uint8>(0));
    m.neonSource = "MOD WHEEL";
    EXPECT_TRUE(changed(plain, panelPicture(h.panel())).isEmpty());

    ASSERT_NE(h.panel().page, nullptr);
    m.neon = orx::col::neonWheel;
    h.panel().page->setVisible(true);
    EXPECT_TRUE(changed(plain, panelPicture(h.panel())).isEmpty());
    // The neon is still set here, so the highlight coming back shows that the visible page had
    // held it off.
    h.panel().page->setVisible(false);
    EXPECT_FALSE(changed(plain, panelPicture(h.panel())).isEmpty());
}

// A knob repainting inside a lit module skips its highlight only where the highlight draws
// nothing: its rings (16 outside the module to 8 inside) and its tag's rings hold every pixel it
// changes, at whole and fractional scales.
TEST_F(PanelHighlight, ReachesOnlyItsRingsAndItsTag)
{
    // True if the area overlaps one of the reach rectangles. Rectangles that merely touch do not
    // intersect, which is why an area starting exactly at the limit counts as clear.
    const auto reaches = [](const orx::ModuleInfo& m, juce::Rectangle<int> area) {
        const auto reach = orx::Panel::highlightReach(m);
        return std::any_of(reach.begin(), reach.end(), [&](auto r) { return r.intersects(area); });
    };
    auto& m = testModule();
    m.neon = orx::col::neonLfo;
    m.neonSource = "LFO";
    const auto a = m.area;
    const auto tag = orx::Panel::highlightTag(a, "LFO").toNearestInt();
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area;
        bool reaches;
    };
    // The cases pin both limits of the rings. Inwards, an area starting 10 inside the edge is
    // clear and one starting 9 inside is hit; outwards, 15 beyond is hit and 16 beyond is clear.
    const Case cases[] = {
        { "the middle, clear of the tag", { a.getX() + 40, a.getY() + 60, 80, 80 }, false },
        { "ten inside every edge, below the tag", a.reduced(10).withTrimmedTop(40), false },
        { "nine inside the left edge", a.reduced(10).withTrimmedTop(40).withTrimmedLeft(-1), true },
        { "over the tag", tag.reduced(4), true },
        { "beside the tag", tag.translated(-tag.getWidth() - 7, 2), false },
        { "the whole module", a, true },
        { "15 beyond the right edge", { a.getRight() + 15, a.getY(), 20, 20 }, true },
        { "16 beyond the right edge", { a.getRight() + 16, a.getY(), 20, 20 }, false },
        { "far away", { 0, 900, 50, 50 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reaches(m, c.area), c.reaches) << c.what;

    for (const float scale : { 0.5f, 1.f, 1.5f })
    {
        SCOPED_TRACE(scale);
        // Clearing the neon gives a plain picture at this very scale; the tag's text can stay, as
        // a transparent neon draws nothing.
        m.neon = juce::Colours::transparentBlack;
        const auto plain = panelPicture(h.panel(), scale);
        m.neon = orx::col::neonLfo;
        const auto lit = panelPicture(h.panel(), scale);
        for (int y = 0; y < lit.getHeight(); ++y)
            for (int x = 0; x < lit.getWidth(); ++x)
                if (lit.getPixelAt(x, y) != plain.getPixelAt(x, y))
                {
                    // The design units the pixel covers.
                    const auto covered = juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y), 1.f, 1.f)
                                             .transformedBy(juce::AffineTransform::scale(1.f / scale))
                                             .getSmallestIntegerContainer();
                    // The covered area is rounded outwards to whole units, as a repaint area would
                    // be: at scale 1.5, pixel 10 spans 6.67 to 7.33 and becomes 6 to 8. The
                    // assertion ends the test at the first stray pixel instead of reporting
                    // thousands.
                    ASSERT_TRUE(reaches(m, covered)) << x << "," << y;
                }
    }
}

} // namespace
