/*
 * Pins exact results for three shared pieces: the noise generator's state and scaling, the
 * saturator's curve and limits, and the patch's defaults and copying.
 */
#include "engine/Patch.h"
#include "engine/SoftSat.h"
#include "engine/Xorshift32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(Xorshift32, FollowsTheShiftSequenceAndScale)
{
    uint32_t s = 1;
    // 1 -> (1 ^ 1<<13) = 8193; ^ >>17 = 8193; ^ <<5 = 8193 ^ 262176 = 270369
    EXPECT_EQ(kyv::xorshift32(s), 270369.f * 0x1p-31f);
    EXPECT_EQ(s, 270369u);

    // The shifts give 0x80084000, whose top bit is still set, so the result is about -0.99975.
    uint32_t high = 0x80000000u; // the state read as signed is negative
    const float v = kyv::xorshift32(high);
    EXPECT_EQ(v, static_cast<float>(static_cast<int32_t>(high)) * 0x1p-31f);
    EXPECT_GE(v, -1.f);
    EXPECT_LT(v, 1.f);
}

TEST(SoftSat, ReachesUnityAtThreeAndClampsBeyond)
{
    struct Case { float in, out; };
    // 28/36 is x(27 + x^2) / (27 + 9x^2) at x = 1; at 3 that formula gives 3 x 36 / 108 = 1,
    // meeting the clamp without a step.
    const Case cases[] = {
        { 0.f, 0.f }, { 3.f, 1.f }, { -3.f, -1.f }, { 10.f, 1.f }, { -1e30f, -1.f },
        { 1.f, 28.f / 36.f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(kyv::softSat(c.in), c.out) << c.in;
}

TEST(Patch, CopiesWholeAndDefaultsMatchTheirParameters)
{
    kyv::Patch a;
    EXPECT_EQ(a.dlysec, 0.375f); // "1/8D" at 120 BPM: 0.75 x 60 / 120
    EXPECT_EQ(a.suboct, -1);
    EXPECT_TRUE(a.legato);
    EXPECT_EQ(a.windsync, 12);
    EXPECT_EQ(a.rvstime, 11);
    for (const auto& m : a.mods)
    {
        EXPECT_EQ(m.src, 0);
        EXPECT_EQ(m.dst, 0);
        EXPECT_EQ(m.amt, 0.f);
    }
    a.mods[3].amt = 0.5f;
    a.cutoff = 300.f;
    // Copied after both edits, so an array element and a plain field must each carry over.
    kyv::Patch b = a;
    EXPECT_EQ(b.mods[3].amt, 0.5f);
    EXPECT_EQ(b.cutoff, 300.f);
}

} // namespace
