/*
 * Drives the pair of tone shelves sample by sample and checks four things: the steady gain at each
 * end of the spectrum, exact unity for a shelf at 0 dB, when coefficients are recomputed, and what
 * a bypass leaves untouched. The first check looks at the output alone, while the others also read
 * or overwrite coefficients and states of the shelves, so they need those members to stay
 * accessible. The gains travel with each process call, which works on both samples in place.
 */
#include "engine/Effects/ToneShelves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float sr = 48000.f;

// Steady-state gain of the left channel for a constant (DC) or an alternating (Nyquist) input.
float steadyGain(float warmthDb, float airDb, bool nyquist)
{
    kyv::ToneShelves shelves(sr);
    float out = 0.f;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = nyquist && i % 2 == 1 ? -1.f : 1.f;
        float l = x, r = x;
        shelves.process(l, r, warmthDb, airDb);
        // The input is 1 or -1, so the product removes the alternation: at Nyquist an output of -2
        // for an input of -1 gives a gain of 2. The last sample counts, after one second of
        // settling.
        out = l * x;
    }
    return out;
}

TEST(ToneShelves, ShelveTheLowsAndHighsByTheirGains)
{
    // A float biquad settles to its gain within rounding, not bit for bit.
    constexpr float settledTolerance = 1e-3f;
    auto db = [](float g) { return std::pow(10.f, g / 20.f); };
    struct Case { float warmth, air, dcGain, nyquistGain; };
    const Case cases[] = {
        { 6.f, 0.f, db(6.f), 1.f },
        { -6.f, 0.f, db(-6.f), 1.f },
        { 0.f, 6.f, 1.f, db(6.f) },
        { 0.f, -12.f, 1.f, db(-12.f) },
        { 4.f, -3.f, db(4.f), db(-3.f) },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(steadyGain(c.warmth, c.air, false), c.dcGain, c.dcGain * settledTolerance) << c.warmth << " " << c.air;
        EXPECT_NEAR(steadyGain(c.warmth, c.air, true), c.nyquistGain, c.nyquistGain * settledTolerance) << c.warmth << " " << c.air;
    }
}

TEST(ToneShelves, AZeroDecibelShelfIsUnityWhileTheOtherRuns)
{
    kyv::ToneShelves shelves(sr);
    kyv::Shelf warmthOnly;
    warmthOnly.setGain(6.f, kyv::Shelf::Kind::low, 879.645996f / sr);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = std::sin(0.01f * static_cast<float>(i)) * 0.5f + (i % 7 == 0 ? 0.3f : 0.f);
        float l = x, r = -x;
        shelves.process(l, r, 6.f, 0.f);
        ASSERT_EQ(l, warmthOnly.process(x)) << i;
    }
    // With b0 at 1 and the other numerator terms equal to the denominator's, the transfer function
    // is 1 at every frequency.
    EXPECT_EQ(shelves.airL.b0, 1.f);
    EXPECT_EQ(shelves.airL.b1, shelves.airL.a1);
    EXPECT_EQ(shelves.airL.b2, shelves.airL.a2);
}

TEST(ToneShelves, RecomputesOnlyWhenTheGainChanges)
{
    kyv::ToneShelves shelves(sr);
    float l = 0.1f, r = 0.1f;
    shelves.process(l, r, 3.f, 0.f);
    const float computed = shelves.warmthL.b0;
    shelves.warmthL.b0 = shelves.warmthR.b0 = 7.f; // a marker that only a recomputation replaces

    shelves.process(l, r, 3.f, 0.f);
    EXPECT_EQ(shelves.warmthL.b0, 7.f);
    EXPECT_EQ(shelves.warmthR.b0, 7.f);

    shelves.process(l, r, 3.5f, 0.f);
    EXPECT_NE(shelves.warmthL.b0, 7.f);
    EXPECT_NE(shelves.warmthL.b0, computed);
    EXPECT_EQ(shelves.warmthR.b0, shelves.warmthL.b0);
}

TEST(ToneShelves, BypassedShelvesKeepTheirStates)
{
    kyv::ToneShelves shelves(sr);
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.5f, r = -0.25f;
        shelves.process(l, r, 6.f, 3.f);
    }
    const float z1 = shelves.warmthL.z1, z2 = shelves.airR.z2;
    float l = 0.3f, r = -0.4f;
    // With both gains at 0 dB the samples must pass bit for bit, and the filter memories must
    // freeze rather than decay.
    shelves.process(l, r, 0.f, 0.f);
    EXPECT_EQ(l, 0.3f);
    EXPECT_EQ(r, -0.4f);
    EXPECT_EQ(shelves.warmthL.z1, z1);
    EXPECT_EQ(shelves.airR.z2, z2);
}

} // namespace
