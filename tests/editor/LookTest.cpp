/*
 * Checks the look shared by the editor: exact palette colours, the typefaces behind the fonts, the
 * decoded textures and how they tile. Fonts and textures are reached through get(), which hands
 * back one shared object, and the fixture drops both after each test. The tiling tests paint into
 * off-screen images with tiled() and compare pixels exactly, so they need no window.
 */
#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/Textures.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// Fonts and textures need the toolkit's message loop (the image cache runs a timer).
class LookTest : public ::testing::Test
{
protected:
    ~LookTest() override
    {
        // A destructor's body runs before the members are destroyed, so the typefaces and images
        // go while the juce member still keeps the toolkit up. Resetting them later, or from a
        // static's destructor, would lose that order.
        orx::Fonts::instance().reset();
        orx::Tex::instance().reset();
    }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(LookTest, PaletteHoldsItsColours)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    };
    // The whole 32-bit value is compared, alpha first, so a colour with the right RGB but less
    // than full opacity fails too.
    const Case cases[] = {
        {"label", orx::col::label, 0xFFEFE7D2},     {"dim", orx::col::dim, 0xFFC4BBA4},
        {"accent", orx::col::accent, 0xFFEF6F33},   {"ind", orx::col::ind, 0xFFF6ECD4},
        {"btnTop", orx::col::btnTop, 0xFF34312C},   {"btnBot", orx::col::btnBot, 0xFF24221E},
        {"display", orx::col::display, 0xFF06120E}, {"trace", orx::col::trace, 0xFF86F2CC},
        {"trace2", orx::col::trace2, 0xFFFFCF4A},   {"grid", orx::col::grid, 0xFF173A2C},
        {"tick", orx::col::tick, 0xFF8F877A},       {"border", orx::col::border, 0xFF0E0D0C},
        {"ink", orx::col::ink, 0xFF141210},         {"knurlA", orx::col::knurlA, 0xFF3A3733},
        {"knurlB", orx::col::knurlB, 0xFF1C1B19},   {"capHi", orx::col::capHi, 0xFF615C55},
        {"capLo", orx::col::capLo, 0xFF1C1B19},     {"ledOsc", orx::col::ledOsc, 0xFFFF8A3D},
        {"ledFilt", orx::col::ledFilt, 0xFFFFD166}, {"ledEnv", orx::col::ledEnv, 0xFF7FE08A},
        {"ledMod", orx::col::ledMod, 0xFF62B8FF},   {"ledFx", orx::col::ledFx, 0xFFC79BFF},
        {"neonLfo", orx::col::neonLfo, 0xFF29F0FF}, {"neonWheel", orx::col::neonWheel, 0xFFFF3DF2},
        {"neonVel", orx::col::neonVel, 0xFF7DFF5A}, {"neonAt", orx::col::neonAt, 0xFFFFB02E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.colour.getARGB(), c.argb) << c.name;
}

TEST_F(LookTest, FontsUseTheEmbeddedFacesAtTheGivenHeightAndKerning)
{
    struct Case
    {
        const char* what;
        juce::Font font;
        juce::Typeface::Ptr face;
        const char* family;
        const char* style;
        float height;
        float kerning;
    };
    // The faces in the table come from this same object, so the pointer comparison below tells the
    // embedded face from an installed font that merely has the same name.
    auto& fonts = orx::Fonts::get();
    // Kerning is a proportion of the height, not a distance: 0.08 at height 13 adds 1.04 units
    // after each character.
    const Case cases[] = {
        {"logo", orx::Fonts::logo(31.f), fonts.logoFace, "Michroma", "Regular", 31.f, 0.f},
        {"semi", orx::Fonts::semi(13.f, 0.08f), fonts.semiFace, "Barlow Semi Condensed", "SemiBold", 13.f, 0.08f},
        {"bold", orx::Fonts::bold(15.f, 0.04f), fonts.boldFace, "Barlow Semi Condensed", "Bold", 15.f, 0.04f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.face, nullptr);
        EXPECT_EQ(c.font.getTypefacePtr(), c.face);
        EXPECT_EQ(c.face->getName(), c.family);
        EXPECT_EQ(c.face->getStyle(), c.style);
        EXPECT_EQ(c.font.getHeight(), c.height);
        EXPECT_EQ(c.font.getExtraKerningFactor(), c.kerning);
    }
    EXPECT_EQ(&orx::Fonts::get(), &fonts) << "made once";

    // The symbol face draws what the embedded faces lack, from the system's DejaVu Sans.
    const auto symbol = orx::Fonts::symbol(13.f);
    // This depends on the machine: DejaVu Sans must be installed for the name to match.
    EXPECT_EQ(symbol.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ(symbol.getHeight(), 13.f);
}

TEST_F(LookTest, TexturesDecodeOnceAtTheirSizes)
{
    auto& tex = orx::Tex::get();
    struct Case
    {
        const char* name;
        // A reference into the shared texture object, so that object must not be reset while the
        // table is in use.
        const juce::Image& image;
        int width;
        int height;
    };
    const Case cases[] = {
        {"wood", tex.wood, 104, 2180},
        {"woodR", tex.woodR, 104, 2180},
        {"metal", tex.metal, 640, 640},
        {"metalDark", tex.metalDark, 640, 640},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image.isValid());
        EXPECT_EQ(c.image.getWidth(), c.width);
        EXPECT_EQ(c.image.getHeight(), c.height);
    }
    // The same address from a second get() shows that the textures were not loaded into a new
    // object.
    EXPECT_EQ(&orx::Tex::get(), &tex);
}

// Paints the area with tile() into a fresh image of the given size; each area is tiled by its own
// call, as neighbouring plates of the panel are.
juce::Image tiled(const juce::Image& texture, int width, int height,
                  std::initializer_list<juce::Rectangle<float>> areas)
{
    // The image starts cleared to transparent, so a pixel that no area covers reads as 0; the
    // fallback test relies on this.
    juce::Image out(juce::Image::ARGB, width, height, true);
    juce::Graphics g(out);
    for (const auto& area : areas)
        orx::Tex::tile(g, texture, area, 320.f);
    return out;
}

// Walks the size of the first image only, so both must be equally large, and stops at the first
// pixel that differs in any channel.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST_F(LookTest, TileRepeatsEvery320UnitsAndContinuesOnePatternAcrossAreas)
{
    const auto& metal = orx::Tex::get().metal;
    const auto whole = tiled(metal, 700, 400, {{0.f, 0.f, 700.f, 400.f}});
    // Two neighbouring areas whose edge lies inside a tile, and four quarters meeting off the grid.
    const auto halves = tiled(metal, 700, 400, {{0.f, 0.f, 250.f, 400.f}, {250.f, 0.f, 450.f, 400.f}});
    // The quarters cover the picture without gap or overlap: 137 + 563 = 700 and 211 + 189 = 400.
    // If the pattern started at each area's own corner, the pixel at x 137 would show the
    // texture's left edge instead of the point 137 units in, and the comparison would fail.
    // Whole-number edges keep the seams free of half-covered pixels.
    const auto quarters = tiled(metal, 700, 400,
                                {{0.f, 0.f, 137.f, 211.f}, {137.f, 0.f, 563.f, 211.f},
                                 {0.f, 211.f, 137.f, 189.f}, {137.f, 211.f, 563.f, 189.f}});
    EXPECT_TRUE(samePixels(whole, halves));
    EXPECT_TRUE(samePixels(whole, quarters));

    // A 640-pixel texture drawn at 320 units repeats every 320 pixels.
    for (const auto& [x, y] : {std::pair {10, 10}, {100, 37}, {319, 55}, {5, 70}})
    {
        // The shifted points stay inside the 700 by 400 picture: the farthest right is 319 + 320 =
        // 639, the lowest 70 + 320 = 390.
        EXPECT_EQ(whole.getPixelAt(x, y), whole.getPixelAt(x + 320, y)) << x << ", " << y;
        EXPECT_EQ(whole.getPixelAt(x, y), whole.getPixelAt(x, y + 320)) << x << ", " << y;
    }
}

TEST_F(LookTest, TileFillsWithTheFallbackColourWhenTheImageIsInvalid)
{
    // A default-constructed image is invalid. The area covers x 5 to 24 and y 5 to 14, so (24, 14)
    // is its last pixel and (30, 20) lies outside.
    const auto out = tiled(juce::Image(), 40, 30, {{5.f, 5.f, 20.f, 10.f}});
    EXPECT_EQ(out.getPixelAt(10, 10).getARGB(), 0xFF26241Fu);
    EXPECT_EQ(out.getPixelAt(24, 14).getARGB(), 0xFF26241Fu);
    EXPECT_EQ(out.getPixelAt(30, 20).getARGB(), 0u) << "nothing outside the area";
}

} // namespace
