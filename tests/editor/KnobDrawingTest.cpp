#include "editor/EditorHarness.h"
#include "editor/Knob.h"
#include "editor/KnobBodyCache.h"
#include "editor/Palette.h"
#include "editor/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace paint_probe;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.25f * pi, endAngle = 2.75f * pi;

class KnobDrawingTest : public ::testing::Test
{
protected:
    KnobDrawingTest() { orx::knobBodyCache().clear(); }

    // The slider of a knob of this size drawn over nothing at `scale` pixels per unit, with a
    // margin of `margin` units around its square.
    juce::Image slider(float size, float position, float scale = 4.f, float margin = 0.f)
    {
        knob.lnf.size = size;
        const int side = static_cast<int>(size + 28.f);
        return picture(side + 2 * static_cast<int>(margin), side + 2 * static_cast<int>(margin),
                       juce::Colours::transparentBlack,
                       [&](juce::Graphics& g) {
                           g.addTransform(juce::AffineTransform::translation(margin, margin));
                           knob.lnf.drawRotarySlider(g, 0, 0, side, side, position, startAngle, endAngle, knob.slider);
                       },
                       scale);
    }

    // The pixel at a distance from the centre of a 44 knob's square (72 units) at a rotary angle.
    static juce::Colour polar(const juce::Image& image, float distance, float angle, float scale = 4.f)
    {
        return at(image, (36.f + distance * std::sin(angle)) * scale, (36.f - distance * std::cos(angle)) * scale);
    }

    static float angleAt(float proportion) { return startAngle + proportion * (endAngle - startAngle); }

    PaintingScope scope;
    std::unique_ptr<orx::OrnivaProcessor> processor = std::make_unique<orx::OrnivaProcessor>();
    orx::Knob knob { processor->apvts, "CUTOFF", 44.f };
};

TEST_F(KnobDrawingTest, PointerPointsAlongTheValuesAngle)
{
    struct Case
    {
        float position;
        float pointsTo;
        float awayFrom;
    };
    const Case cases[] = {
        { 0.f, angleAt(0.f), angleAt(1.f) },  // lower left
        { 1.f, angleAt(1.f), angleAt(0.f) },  // lower right
        { 0.5f, 0.f, pi },                    // straight up
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        const auto image = slider(44.f, c.position);
        // The pointer runs from 3 inside the rim (radius 19) to radius 3.16.
        for (const float d : { 5.f, 11.f, 18.f })
            EXPECT_EQ(polar(image, d, c.pointsTo), orx::col::ind) << d;
        EXPECT_NE(polar(image, 11.f, c.awayFrom), orx::col::ind);
        EXPECT_NE(polar(image, 20.5f, c.pointsTo), orx::col::ind) << "the pointer stops inside the rim";
    }
}

// The body's drop shadow falls over the lowest ticks, so their inner ends are looked at only
// where no shadow reaches.
TEST_F(KnobDrawingTest, ElevenTicksFromRadius26To30Point5)
{
    const auto image = slider(44.f, 0.5f);
    for (int i = 0; i <= 10; ++i)
    {
        SCOPED_TRACE(i);
        const float a = angleAt(static_cast<float>(i) / 10.f);
        EXPECT_LE(difference(polar(image, 30.f, a), orx::col::tick), 60);
        if (i >= 2 && i <= 8)
            for (const float d : { 26.5f, 28.f, 30.f })
                EXPECT_EQ(polar(image, d, a), orx::col::tick) << d;
        EXPECT_EQ(polar(image, 31.5f, a).getAlpha(), 0);
        if (i < 10)
            EXPECT_EQ(polar(image, 30.f, angleAt((static_cast<float>(i) + 0.5f) / 10.f)).getAlpha(), 0)
                << "between ticks";
    }
}

TEST_F(KnobDrawingTest, CapIsSmoothInsideItsRadiusAndTheRimKnurledOutside)
{
    slider(44.f, 0.f);
    const auto& body = orx::knobBodyCache().at(44);
    // The body image holds the disc at (6, 4, 44, 44) units, three pixels to the unit.
    const juce::Point<float> m((6.f + 22.f) * 3.f, (4.f + 22.f) * 3.f);
    const auto largestStep = [&](float radius) {
        int largest = 0;
        auto previous = at(body, m.x, m.y - radius * 3.f);
        for (int k = 1; k <= 720; ++k)
        {
            const float a = 2.f * pi * static_cast<float>(k) / 720.f;
            const auto next = at(body, m.x + radius * 3.f * std::sin(a), m.y - radius * 3.f * std::cos(a));
            largest = std::max(largest, difference(previous, next));
            previous = next;
        }
        return largest;
    };
    EXPECT_LT(largestStep(13.f), 12) << "the cap (radius 15.84) shades smoothly";
    EXPECT_GT(largestStep(18.f), 40) << "the rim's 72 segments alternate";
}

TEST_F(KnobDrawingTest, BodyCacheKeyedByTheWholeSize)
{
    auto& cache = orx::knobBodyCache();
    struct Step
    {
        float size;
        int entries;
        int key, width, height;
    };
    const Step steps[] = {
        { 38.f, 1, 38, 150, 156 },  // 3 (S + 12) by 3 (S + 14) pixels
        { 38.5f, 1, 38, 150, 156 }, // shares the entry of 38
        { 44.f, 2, 44, 168, 174 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.size);
        slider(s.size, 0.3f, 1.f);
        EXPECT_EQ(static_cast<int>(cache.size()), s.entries);
        ASSERT_EQ(cache.count(s.key), 1u);
        EXPECT_EQ(cache.at(s.key).getWidth(), s.width);
        EXPECT_EQ(cache.at(s.key).getHeight(), s.height);
    }
    const auto* image44 = cache.at(44).getPixelData();
    slider(44.f, 0.9f, 1.f);
    EXPECT_EQ(cache.at(44).getPixelData(), image44) << "a second paint reuses the body";
}

TEST_F(KnobDrawingTest, HighlightArcRunsBetweenTheValuesAtRadius33)
{
    struct Case
    {
        const char* name;
        float base, live;
        std::vector<float> on, off; // proportions along the arc at radius 33
    };
    const std::vector<Case> cases = {
        { "live above", 0.3f, 0.6f, { 0.32f, 0.45f, 0.58f }, { 0.25f, 0.65f } },
        { "live below", 0.6f, 0.3f, { 0.32f, 0.45f, 0.58f }, { 0.25f, 0.65f } },
        { "equal: 0.01 of the span", 0.5f, 0.5f, { 0.505f }, { 0.47f, 0.54f } },
        { "clamped to the span", 0.9f, 1.4f, { 0.92f, 0.99f }, { 0.85f } },
    };
    knob.lnf.neonOn = true;
    knob.lnf.neonColour = orx::col::neonLfo;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        knob.lnf.neonBase = c.base;
        knob.lnf.neonLive = c.live;
        const auto image = slider(44.f, c.base);
        for (const float p : c.on)
            EXPECT_EQ(polar(image, 33.f, angleAt(p)), orx::col::neonLfo) << p;
        for (const float p : c.off)
            EXPECT_LT(polar(image, 33.f, angleAt(p)).getAlpha(), 100) << p; // at most a faint glow
        EXPECT_LT(polar(image, 29.f, angleAt(0.45f)).getAlpha() + polar(image, 37.5f, angleAt(0.45f)).getAlpha(), 510)
            << "only the glow beside the line";
    }

    knob.lnf.neonOn = false;
    const auto plain = slider(44.f, 0.5f);
    EXPECT_EQ(polar(plain, 33.f, angleAt(0.5f)).getAlpha(), 0);
}

TEST_F(KnobDrawingTest, GlowStaysInsideTheRepaintMargin)
{
    // The widest arc possible, at one pixel per unit, in a picture with room around the square.
    knob.lnf.neonOn = true;
    knob.lnf.neonColour = orx::col::neonWheel;
    knob.lnf.neonBase = 0.f;
    knob.lnf.neonLive = 1.f;
    constexpr float margin = 20.f;
    const auto image = slider(44.f, 0.f, 1.f, margin);
    juce::Rectangle<int> painted;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                painted = painted.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : painted.getUnion({ x, y, 1, 1 });
    const auto square = juce::Rectangle<int>(20, 20, 72, 72);
    EXPECT_FALSE(square.contains(painted)) << "the glow does reach beyond the square";

    // The repaint the knob asks for covers all of it.
    editor_testing::EditorHarness h;
    auto* k = h.panel().knob("cutoff", "CUTOFF", 44.f);
    k->setBounds(300, 400, 90, 88);
    h.repaints();
    k->repaintWithGlow();
    const auto asked = h.repaintsOf(*k, h.repaints()).getBounds();
    const auto reach = painted.translated(-20, -20) + k->slider.getPosition();
    EXPECT_TRUE(asked.contains(reach.getIntersection(k->getLocalBounds())));
    EXPECT_TRUE(asked.contains(k->slider.getBounds()));
}

// Labels are fitted to the knob's width and 2 more on each side; knobs set closer than their
// width (the macros: 64 wide, 52 apart) keep their labels 2 short of the midpoint between them.
TEST_F(KnobDrawingTest, LabelsOfCloseKnobsNeverRunTogether)
{
    juce::Component row;
    row.setSize(300, 100);
    orx::Knob first(processor->apvts, "WARMTH WARMTH", 36.f), second(processor->apvts, "MOTION MOTION", 36.f),
        lone(processor->apvts, "RESONANCE RESONANCE", 36.f);
    for (auto* k : { &first, &second })
        row.addAndMakeVisible(k);
    first.setBounds(20, 0, 64, 80);
    second.setBounds(72, 0, 64, 80);
    lone.setBounds(0, 0, 64, 80);

    const auto labelExtent = [](orx::Knob& k) {
        const auto image = picture(k.getWidth() + 20, k.getHeight(), juce::Colours::black, [&](juce::Graphics& g) {
            g.setOrigin(10, 0);
            k.paintEntireComponent(g, true);
        });
        return boundsOfNear(image, { 0, 64 - 6, image.getWidth(), 20 }, orx::col::label, 60).translated(-10, 0);
    };
    // The midpoint between the two lies 26 right of the first knob's centre (32): at 58.
    const auto a = labelExtent(first), b = labelExtent(second);
    EXPECT_LE(a.getRight(), 58 - 2);
    EXPECT_GE(b.getX(), 58 - 52 + 2);
    EXPECT_GT(a.getWidth(), 40);
    EXPECT_GT(labelExtent(lone).getWidth(), 60) << "alone, a long label takes the knob's whole width";
}

} // namespace
