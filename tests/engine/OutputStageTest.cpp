/*
 * Pins down the output stage's two functions with hand-checked numbers. The soft clip curve is
 * compared with a double-precision formula and with literal values, then swept for linearity,
 * bounds, monotonic growth and odd symmetry. The finishing step is run on stereo pairs, where
 * volume and clipping apply to sound values, while a bad pair must come out as silence with a
 * false result.
 */
#include "engine/Effects/OutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// The curve in double precision; the stage computes in float, so compare within a few ulps.
constexpr float floatRounding = 2e-7f;

TEST(SoftClip, FollowsItsTransferCurve)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.f, 0.f }, { 0.5f, 0.5f }, { -0.7f, -0.7f }, { 0.7f, 0.7f },
        { 0.8f, 0.773470f }, { 1.f, 0.844020f }, { -1.f, -0.844020f }, { 2.f, 0.928344f },
        { 10.f, 0.968988f },
    };
    for (const auto& c : cases)
    {
        // The magnitude goes through the curve and the sign comes back at the end. For 0.8, t =
        // 0.1 / 0.277 = 0.361, so the result is 0.7 + 0.277 * 0.361 / 1.361 = 0.77347.
        const double a = std::fabs(c.in);
        const double t = (a - 0.7) / 0.277;
        const double expected = a <= 0.7 ? c.in : std::copysign(0.7 + 0.277 * t / (t + 1.0), c.in);
        EXPECT_NEAR(kyv::output::softClip(c.in), expected, floatRounding) << c.in;
        EXPECT_NEAR(kyv::output::softClip(c.in), c.out, 1e-5f) << c.in;
    }
}

TEST(SoftClip, IsLinearBelowTheKneeAndBoundedAbove)
{
    for (float x = -0.7f; x <= 0.7f; x += 0.001f)
        ASSERT_EQ(kyv::output::softClip(x), x);

    // Slope 1 where the curve joins the line.
    const float h = 1e-3f;
    EXPECT_NEAR((kyv::output::softClip(0.7f + h) - 0.7f) / h, 1.f, 0.01f);

    float previous = 0.7f;
    // Growing by half each time covers the float range in a few hundred points, so the bend and
    // the flat end are both sampled.
    for (float x = 0.71f; x < 3e38f; x *= 1.5f)
    {
        const float y = kyv::output::softClip(x);
        ASSERT_LE(y, 0.977f) << x;
        ASSERT_GE(y, previous) << x;
        ASSERT_EQ(kyv::output::softClip(-x), -y) << x;
        previous = y;
    }
    // The largest inputs give the limit itself, not inf / inf.
    constexpr float maxFloat = std::numeric_limits<float>::max();
    EXPECT_EQ(kyv::output::softClip(maxFloat), 0.977f);
    EXPECT_EQ(kyv::output::softClip(-maxFloat), -0.977f);
    EXPECT_EQ(kyv::output::softClip(1e30f), 0.977f);
}

TEST(OutputStage, AppliesVolumeAndSilencesNonFinitePairs)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float l, r, volume, outL, outR; bool finite; };
    const Case cases[] = {
        { 0.4f, -0.2f, 0.5f, 0.2f, -0.1f, true },
        { 0.4f, -0.2f, 1.f, 0.4f, -0.2f, true },
        { 1.f, 0.f, 1.f, kyv::output::softClip(1.f), 0.f, true },
        { nan, 0.3f, 1.f, 0.f, 0.f, false },
        { 0.3f, inf, 0.5f, 0.f, 0.f, false },
        { inf, -inf, 1.f, 0.f, 0.f, false },
        { 3e38f, 3e38f, 1.f, 0.f, 0.f, false },   // the sum overflows
        { 0.3f, 0.3f, nan, 0.f, 0.f, false },
        { inf, 0.f, 0.f, 0.f, 0.f, false },       // inf x 0 is NaN
    };
    for (const auto& c : cases)
    {
        float l = c.l, r = c.r;
        // finish writes its result into l and r, hence the copies. One bad channel silences both.
        EXPECT_EQ(kyv::output::finish(l, r, c.volume), c.finite) << c.l << ", " << c.r;
        EXPECT_EQ(l, c.outL) << c.l << ", " << c.r;
        EXPECT_EQ(r, c.outR) << c.l << ", " << c.r;
    }
}

} // namespace
