/*
 * Checks the scope's calculations against numbers worked out by hand: the layout of its parts, its
 * texts, the oscillator preview, the filter curve and the row of badges. The tests fill in a patch
 * or ask for a geometry, pass it to the functions and compare what they return; nothing is
 * painted. The grid, the response height and the badge row all start from a geometry, so a change
 * to its margins or part heights also moves the numbers expected of them.
 */
#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/ScopeMath.h"
#include "editor/UiText.h"
#include "engine/WaveBank.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using orx::scope::Geometry;
using Rect = juce::Rectangle<int>;

TEST(ScopeMathTest, PartsStandInsideTheMargins)
{
    // Margins are 16 at the sides and 12 above and below, so the inner width is 340 - 32 = 308.
    // The header and footer take 18 each with gaps of 6, which leaves the plot 222 - 24 - 36 - 12
    // = 150.
    const auto g = orx::scope::geometry(340, 222);
    EXPECT_EQ(g.header(), Rect(16, 12, 308, 18));
    EXPECT_EQ(g.plot(), Rect(16, 36, 308, 150));
    EXPECT_EQ(g.footer(), Rect(16, 192, 308, 18));
    EXPECT_EQ(g.centreX(), 170.f);
    EXPECT_EQ(g.centreY(), 111.f);

    // Quarter, half and three quarters, truncated to whole pixels.
    const std::vector<Rect> grid { { 16, 73, 308, 1 }, { 93, 36, 1, 150 },  { 16, 111, 308, 1 },
                                   { 170, 36, 1, 150 }, { 16, 148, 308, 1 }, { 247, 36, 1, 150 } };
    // The order counts too: for each fraction the horizontal line comes before the vertical one.
    EXPECT_EQ(orx::scope::gridLines(g), grid);
}

TEST(ScopeMathTest, ATooSmallScopeHasEmptyPartsAndNoGrid)
{
    // The margins alone need 32 x 24, so the inner sizes would be -2 and -4; they are held at 0.
    const auto tiny = orx::scope::geometry(30, 20);
    EXPECT_EQ(tiny.innerWidth, 0);
    EXPECT_EQ(tiny.innerHeight, 0);
    EXPECT_EQ(tiny.plotHeight, 0);
    EXPECT_TRUE(tiny.header().isEmpty());
    EXPECT_TRUE(tiny.footer().isEmpty());
    EXPECT_TRUE(orx::scope::gridLines(tiny).empty());

    // Narrow but tall: only the vertical lines have a length to draw.
    const auto narrow = orx::scope::geometry(20, 300);
    const auto lines = orx::scope::gridLines(narrow);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_EQ(line.getWidth(), 1);
}

kyv::Patch filterPatch(int type, int poles, float res = 0.2f)
{
    kyv::Patch p;
    p.ftype = type;
    p.poles = poles;
    p.res = res;
    return p;
}

TEST(ScopeMathTest, HeaderAndFooterTexts)
{
    struct Case
    {
        int type, poles;
        float cutoff;
        const char* right;
    };
    // For types 0 to 2 the slope is 6 dB per pole. The SVF types read 12 dB whatever the pole
    // count, hence the cases with 1, 3 and 4 poles.
    const Case cases[] = {
        { 0, 4, 1200.f, "LADDER 24 dB · 1.2 kHz" },
        { 4, 4, 440.f, "SVF HP 12 dB · 440 Hz" },
        { 2, 2, 999.6f, "JUNO 12 dB · 1000 Hz" },    // rounds up, still the Hz form
        { 1, 1, 999.4f, "JUPITER 6 dB · 999 Hz" },
        { 3, 1, 1000.f, "SVF LP 12 dB · 1.0 kHz" },  // the kHz form from exactly 1000
        { 5, 3, 20000.f, "SVF BP 12 dB · 20.0 kHz" },
        { 0, 3, 1250.f, "LADDER 18 dB · 1.3 kHz" },  // halves away from zero
        { 9, 4, 100.4f, "SVF BP 12 dB · 100 Hz" },   // a type past the list reads as the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::scope::headerRight(filterPatch(c.type, c.poles), c.cutoff), orx::utf8(c.right));

    kyv::Patch p;
    EXPECT_EQ(orx::scope::headerLeft(p), "OSC 1 ANALOG");
    p.o1mode = 3;
    EXPECT_EQ(orx::scope::headerLeft(p), "OSC 1 WAVETABLE");
    p.supersaw = true; // the legacy flag wins over the mode
    EXPECT_EQ(orx::scope::headerLeft(p), "OSC 1 SUPERSAW");

    EXPECT_EQ(orx::scope::voicesText(3), "VOICES 3 / 16");
    EXPECT_EQ(orx::scope::tempoText(120.4), "120 BPM");
    EXPECT_EQ(orx::scope::tempoText(127.5), "128 BPM");
}

// Whole shapes are pure waves, 0 triangle, 1 saw, 2 square and 3 narrow pulse; a fraction mixes
// its two neighbours. Shape 1.5 at phase 0.25 is midway between the saw's -0.5 and the square's 1,
// so 0.25.
kyv::Patch analog(float shape)
{
    kyv::Patch p;
    p.o1mode = 0;
    p.o1shape = shape;
    return p;
}

TEST(ScopeMathTest, AnalogPreviewMorphsFromTriangleToNarrowPulse)
{
    struct Case
    {
        float shape, phase, value;
    };
    const Case cases[] = {
        { 0.f, 0.f, -1.f },    { 0.f, 0.5f, 1.f },    { 0.f, 0.25f, 0.f },   // triangle
        { 1.f, 0.f, -1.f },    { 1.f, 0.25f, -0.5f }, { 1.f, 0.75f, 0.5f },  // rising saw
        { 0.5f, 0.25f, -0.25f },                                            // halfway
        { 2.f, 0.25f, 1.f },   { 2.f, 0.75f, -1.f },                        // square
        { 1.5f, 0.25f, 0.25f },
        { 3.f, 0.05f, 0.16f }, // width 0.08, high part at 0.16
        { 3.f, 0.5f, -1.1f },  // low part -1.84, clipped
    };
    for (const auto& c : cases)
        EXPECT_NEAR(orx::scope::previewValue(analog(c.shape), c.phase), c.value, 1e-5f)
            << "shape " << c.shape << " phase " << c.phase; // float arithmetic of the shape mix
}

TEST(ScopeMathTest, SupersawFmAndWavetablePreviews)
{
    kyv::Patch saw;
    saw.o1mode = 1;
    saw.ssdet = 0.5f;
    // (2 x 0.188 - 1) + (2 x 0.53 - 1) + (2 x 0.872 - 1), over 2.2
    EXPECT_NEAR(orx::scope::previewValue(saw, 0.2f), 0.18f / 2.2f, 1e-5f);

    const auto fm = [](float ratio, float index) {
        kyv::Patch p;
        p.o1mode = 2;
        p.fm1ratio = ratio;
        p.fm1index = index;
        return p;
    };
    // With ratio 1 both sines peak at a quarter cycle, and sin(pi/2 + d) = cos(d). The expected
    // cos(1) thus means that index 2 swings the phase by 1 radian, half the index.
    EXPECT_NEAR(orx::scope::previewValue(fm(1.f, 2.f), 0.25f), std::cos(1.f), 1e-5f);
    for (const float phase : { 0.1f, 0.37f, 0.8f })
    {
        SCOPED_TRACE(phase);
        // The ratio snaps to the nearest half, 2.3 to 2.5 and 0.6 to 0.5. Both sides then compute
        // from the same input, so exact equality holds.
        EXPECT_EQ(orx::scope::previewValue(fm(2.3f, 2.f), phase), orx::scope::previewValue(fm(2.5f, 2.f), phase));
        EXPECT_EQ(orx::scope::previewValue(fm(0.6f, 2.f), phase), orx::scope::previewValue(fm(0.5f, 2.f), phase));
        // 0.1 would snap to 0; the ratio is held at 0.5 or more.
        EXPECT_EQ(orx::scope::previewValue(fm(0.1f, 2.f), phase), orx::scope::previewValue(fm(0.5f, 2.f), phase));
        // The index is held at 6.
        EXPECT_EQ(orx::scope::previewValue(fm(1.f, 10.f), phase), orx::scope::previewValue(fm(1.f, 6.f), phase));
    }

    const auto& bank = kyv::waveBank();
    const auto wavetable = [](int table, float position) {
        kyv::Patch p;
        p.o1mode = 3;
        p.wt1table = table;
        p.wt1pos = position;
        return p;
    };
    // Frame round(0.5 x 31) = 16, sample floor(0.5 x 1023) = 511 of the fullest level.
    EXPECT_EQ(orx::scope::previewValue(wavetable(2, 0.5f), 0.5f), bank.tables[2].data[16 * 1024 + 511]);
    // Out of range values are held: table 9 reads as 7 and position 1.2 as 1, which is frame 31.
    EXPECT_EQ(orx::scope::previewValue(wavetable(9, 1.2f), 0.f), bank.tables[7].data[31 * 1024]);
}

TEST(ScopeMathTest, FilterMagnitudeByType)
{
    struct Case
    {
        const char* what;
        kyv::Patch patch;
        float cutoff, hz, magnitude;
    };
    // Q is 0.6 at zero resonance. Two octaves up, the two-pole response is 1 / sqrt((1 - 16)^2 +
    // (4 / 0.6)^2) = 1 / 16.4148, and each ladder pole beyond two divides it by the frequency
    // ratio, 4, once more. A single pole ignores the resonance: 1 / sqrt(1 + 2^2).
    const Case cases[] = {
        { "ladder at the cutoff peaks at Q", filterPatch(0, 4, 0.2f), 1000.f, 1000.f, 1.8f },
        { "ladder 4 poles two octaves up", filterPatch(0, 4, 0.f), 1000.f, 4000.f, 1.f / (16.4148f * 16.f) },
        { "ladder 3 poles", filterPatch(1, 3, 0.f), 1000.f, 4000.f, 1.f / (16.4148f * 4.f) },
        { "ladder 1 pole: first order", filterPatch(2, 1, 0.9f), 1000.f, 2000.f, 1.f / std::sqrt(5.f) },
        { "SVF LP keeps 2 poles", filterPatch(3, 4, 0.f), 1000.f, 4000.f, 1.f / 16.4148f },
        { "SVF HP an octave down", filterPatch(4, 4, 0.f), 1000.f, 500.f, 0.25f / 1.12114f },
        { "SVF BP at the cutoff", filterPatch(5, 4, 0.5f), 1000.f, 1000.f, 1.f },
        { "cutoff below 20 Hz counts as 20", filterPatch(5, 4, 0.5f), 5.f, 20.f, 1.f },
        { "never below -80 dB", filterPatch(0, 4, 0.f), 20.f, 20000.f, 0.0001f },
    };
    // The tolerance scales with the expected value; a fixed one wide enough for 1.8 could hide an
    // error near 0.0001.
    for (const auto& c : cases)
        EXPECT_NEAR(orx::scope::filterMagnitude(c.patch, c.cutoff, c.hz), c.magnitude, c.magnitude * 1e-4f)
            << c.what; // the constants above are rounded to six figures
}

TEST(ScopeMathTest, ResponseHeightSpans70DecibelsFrom40PercentDown)
{
    const auto g = orx::scope::geometry(340, 222); // plot 36..186
    // 0 dB lies 40 percent down the plot, 36 + 0.4 x 150 = 96, and each decibel takes 150 / 70
    // pixels. The last two cases, 60 dB and -80 dB, would leave the plot and are held at its
    // edges.
    EXPECT_FLOAT_EQ(orx::scope::responseY(1.f, g), 96.f);
    EXPECT_FLOAT_EQ(orx::scope::responseY(10.f, g), 96.f - 20.f * 150.f / 70.f);
    EXPECT_FLOAT_EQ(orx::scope::responseY(1000.f, g), 36.f);
    EXPECT_FLOAT_EQ(orx::scope::responseY(0.0001f, g), 186.f);
}

class ScopeBadgeTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce; // the fonts need it
};

TEST_F(ScopeBadgeTest, ActivityColoursCycleThroughTheBadges)
{
    juce::Array<orx::Display::Badge> badges;
    // Without badges the trace colour is returned for any index, so there is no remainder by zero
    // to take.
    EXPECT_EQ(orx::scope::activityColour(badges, 0), orx::col::trace);
    EXPECT_EQ(orx::scope::activityColour(badges, 5), orx::col::trace);
    badges.add({ "LFO", orx::col::neonLfo });
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(orx::scope::activityColour(badges, k), orx::col::neonLfo);
    badges.add({ "WHEEL", orx::col::neonWheel });
    badges.add({ "ARP", orx::col::accent });
    // Three badges now: 4 % 3 = 1 picks the second, and 21 % 3 = 0 the first.
    EXPECT_EQ(orx::scope::activityColour(badges, 4), orx::col::neonWheel);
    EXPECT_EQ(orx::scope::activityColour(badges, 21), orx::col::neonLfo);
}

TEST_F(ScopeBadgeTest, TheBadgeRowStopsBeforeTheLast40Pixels)
{
    const auto font = orx::Fonts::bold(12.5f, 0.06f);
    juce::Array<orx::Display::Badge> badges;
    for (int i = 0; i < 12; ++i)
        badges.add({ "REVERSE", orx::col::ledFx });
    const auto g = orx::scope::geometry(340, 222);
    // A badge is kept if it starts at or before this x, 284, so its right edge may lie beyond it.
    const float end = 16.f + 308.f - 40.f;
    const auto row = orx::scope::badgeRow(badges, font, g);
    // Two badges are needed to check the gap, and fewer than 12 to show that the row was really
    // cut.
    ASSERT_GE(row.size(), 2u);
    ASSERT_LT(row.size(), badges.size());
    EXPECT_EQ(row.front().getPosition(), juce::Point<float>(16.f, 37.f));
    for (size_t i = 0; i < row.size(); ++i)
    {
        EXPECT_EQ(row[i].getWidth(), font.getStringWidthFloat("REVERSE") + 12.f);
        EXPECT_EQ(row[i].getHeight(), 18.f);
        if (i > 0)
        {
            EXPECT_EQ(row[i].getX(), row[i - 1].getRight() + 5.f);
            EXPECT_LE(row[i].getX(), end);
        }
    }
    EXPECT_GT(row.back().getRight() + 5.f, end); // the next one would start too late

    // However narrow the scope, the first badge shows.
    EXPECT_EQ(orx::scope::badgeRow(badges, font, orx::scope::geometry(30, 222)).size(), 1u);
}

} // namespace
