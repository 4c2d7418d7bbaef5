#include "engine/Effects/ReverseDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

TEST(ReverseDelay, RingsAreOneSampleShortOfFourPointTwoSeconds)
{
    struct Case { float sr; int32_t length; };
    const Case cases[] = { { 44100.f, 185219 }, { 48000.f, 201599 }, { 96000.f, 403199 } };
    for (const auto& c : cases)
    {
        const kyv::ReverseDelay reverse(c.sr);
        EXPECT_EQ(reverse.length, c.length) << c.sr;
        EXPECT_EQ(reverse.bufL.size(), static_cast<std::size_t>(c.length)) << c.sr;
        EXPECT_EQ(reverse.bufR.size(), static_cast<std::size_t>(c.length)) << c.sr;
    }
}

TEST(ReverseDelay, GrainLengthFollowsTheTempoWithinItsClamps)
{
    struct Case { float sr; int32_t grain; float beatsPerSec; float samples; };
    const Case cases[] = {
        { 44100.f, 0, 2.f, 22050.f },               // 0 means one beat: 0.5 s at 120 BPM
        { 44100.f, -3, 2.f, 22050.f },
        { 44100.f, 9, 2.f, 22050.f },
        { 48000.f, 6, 2.f, 12000.f },                // "1/8"
        { 48000.f, 1, 6.f, 2400.f },                 // "1/32" at 360 BPM: 1000 samples, raised to 0.05 s
        { 48000.f, 12, 2.f, 0.45f * 201599.f },      // "1 BAR" at 120 BPM is 2 s: cut to 0.45 of the ring
        { 48000.f, 14, 2.f, 0.45f * 201599.f },
        { 48000.f, 99, 2.f, 0.45f * 201599.f },
        { 48000.f, 3, 0.3f, 40000.f },               // 18 BPM
        { 48000.f, 3, 0.1f, 40000.f },               // slower tempos count as 18 BPM
        { 48000.f, 3, -5.f, 40000.f },
    };
    for (const auto& c : cases)
    {
        const kyv::ReverseDelay reverse(c.sr);
        EXPECT_FLOAT_EQ(reverse.grainSamples(c.grain, c.beatsPerSec), c.samples) << c.sr << " " << c.grain << " " << c.beatsPerSec;
    }
}

TEST(ReverseDelay, PlaysGrainsBackwardsWithWindowsThatSumToOne)
{
    // Two clicks 100 samples apart, the later one half as loud. Each head plays the recent past
    // backwards from where it last jumped, so the later click comes out first; the other head,
    // half a grain behind, plays them again one grain later, and the two windows add up to 1.
    struct Case { int32_t grain; float beatsPerSec; int grainSamples; };
    const Case cases[] = { { 9, 2.f, 24000 }, { 6, 2.f, 12000 }, { 0, 4.f, 12000 } };
    constexpr int first = 3000, second = 3100;
    constexpr float windowRounding = 1e-6f; // sin^2 + cos^2 in float
    for (const auto& c : cases)
    {
        kyv::ReverseDelay reverse(48000.f);
        struct Echo { int at; float value; };
        std::vector<Echo> echoes;
        for (int i = 0; i < 4 * c.grainSamples; ++i)
        {
            const float x = i == first ? 1.f : i == second ? 0.5f : 0.f;
            float l = x, r = x;
            reverse.process(l, r, { 1.f, 0.f, c.grain }, c.beatsPerSec);
            ASSERT_EQ(r - x, l - x);
            if (l != x)
                echoes.push_back({ i, l - x });
        }
        ASSERT_EQ(echoes.size(), 4u) << c.grain;
        EXPECT_NEAR(echoes[1].at - echoes[0].at, second - first, 1) << c.grain;
        EXPECT_EQ(echoes[2].at - echoes[0].at, c.grainSamples) << c.grain;
        EXPECT_EQ(echoes[3].at - echoes[1].at, c.grainSamples) << c.grain;
        EXPECT_NEAR(echoes[0].value + echoes[2].value, 0.5f, windowRounding) << c.grain;
        EXPECT_NEAR(echoes[1].value + echoes[3].value, 1.f, windowRounding) << c.grain;
        // The first echo mirrors the louder click around the head's jump at half a grain.
        EXPECT_NEAR(echoes[1].at, 2 * (c.grainSamples / 2) - first, 2) << c.grain;
    }
}

TEST(ReverseDelay, AConstantComesBackAsItself)
{
    kyv::ReverseDelay reverse(48000.f);
    constexpr float c = 0.5f, mix = 0.75f;
    constexpr float windowRounding = 1e-6f;
    float l = 0.f, r = 0.f;
    for (int i = 0; i < reverse.length + 30000; ++i)
    {
        l = c;
        r = -c;
        reverse.process(l, r, { mix, 0.f, 11 }, 2.f);
        if (i > reverse.length)
        {
            ASSERT_NEAR(l, c + mix * c, windowRounding) << i;
            ASSERT_NEAR(r, -c - mix * c, windowRounding) << i;
        }
    }
}

TEST(ReverseDelay, KeepsRecordingWhileSwitchedOff)
{
    kyv::ReverseDelay reverse(48000.f);
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.25f * static_cast<float>(i), r = -0.25f;
        reverse.process(l, r, { 0.f, 0.5f, 9 }, 2.f);
        ASSERT_EQ(l, 0.25f * static_cast<float>(i));
        ASSERT_EQ(r, -0.25f);
    }
    EXPECT_EQ(reverse.pos, 100);
    EXPECT_EQ(reverse.bufL[99], 0.25f * 99.f);
    EXPECT_EQ(reverse.phase1, 0.0);
    EXPECT_EQ(reverse.phase2, 0.5);
}

} // namespace
