#include "engine/Effects/Motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr float sr = 48000.f;

struct Rotation
{
    std::vector<double> pan;   // share of the power on the right, 0..1
    std::vector<double> level; // overall level against the input
};

// A constant mono input at a fixed depth (the smoothing already settled).
Rotation rotate(float depth, float rateHz, int n)
{
    kyv::Motion motion(sr);
    motion.depth = depth;
    Rotation rot;
    for (int i = 0; i < n; ++i)
    {
        float l = 1.f, r = 1.f;
        motion.process(l, r, rateHz, depth);
        const double power = double(l) * l + double(r) * r;
        rot.pan.push_back(r * double(r) / power);
        rot.level.push_back(std::sqrt(power / 2.0));
    }
    return rot;
}

TEST(Motion, RotatesTheImageAtItsRateWithALevelDip)
{
    constexpr float rateHz = 0.25f;
    const Rotation rot = rotate(1.f, rateHz, 5 * 96000);
    const auto [minPan, maxPan] = std::minmax_element(rot.pan.begin() + 100, rot.pan.end());
    // At full depth the image swings from hard left to hard right.
    EXPECT_LT(*minPan, 1e-4);
    EXPECT_GT(*maxPan, 1.0 - 1e-4);

    // The period of the swing: upward crossings of the centre, one cycle apart.
    std::vector<std::size_t> ups;
    for (std::size_t i = 101; i < rot.pan.size(); ++i)
        if (rot.pan[i - 1] < 0.5 && rot.pan[i] >= 0.5)
            ups.push_back(i);
    ASSERT_GE(ups.size(), 2u);
    // The float phase accumulator rounds each tiny increment (5e-6 of a cycle here against
    // steps of 6e-8 near the top of the cycle), which stretches slow rates by a few tenths of a percent.
    constexpr double phaseRounding = 5e-3;
    EXPECT_NEAR(double(ups[1] - ups[0]), sr / rateHz, sr / rateHz * phaseRounding);

    // The level dips by 12 % when the image passes through the centre on its way back; the
    // 1.4142 gain constant leaves the peak a hair under unity.
    const auto [minLevel, maxLevel] = std::minmax_element(rot.level.begin() + 100, rot.level.end());
    EXPECT_NEAR(*minLevel, 0.88, 1e-3);
    EXPECT_NEAR(*maxLevel, 1.0, 1e-3);
}

// Where an impulse comes out: the centroid of the response, in samples after the input. Line a
// carries the left input to the left output, line b the right input to the right output. The
// rate is 0 so the rotation stands at the given phase.
double impulseDelay(float depth, float phase, bool left)
{
    kyv::Motion motion(sr);
    motion.depth = depth;
    motion.phase = phase;
    double weighted = 0.0, total = 0.0;
    for (int n = 0; n < 200; ++n)
    {
        float l = n == 0 && left ? 1.f : 0.f;
        float r = n == 0 && !left ? 1.f : 0.f;
        motion.process(l, r, 0.f, depth);
        const double y = left ? l : r;
        weighted += n * y;
        total += y;
    }
    return weighted / total;
}

TEST(Motion, DelaysEachLineByItsModulatedTime)
{
    // Line a is read 1.2 + 0.35 d s milliseconds behind its write position, line b
    // 1.2 - 0.35 d s, with s the sine of the rotation's phase; the read follows the write, which
    // has already advanced the position, so the signal comes out one sample sooner than that.
    // The linear interpolation between the two samples around the read puts the centroid
    // exactly at the fractional delay, to float rounding of the read position.
    constexpr double positionRounding = 1e-3;
    struct Case
    {
        float depth, phase;
        double s;
    };
    const Case cases[] = { { 1.f, 0.f, 0.0 }, { 1.f, 0.25f, 1.0 }, { 1.f, 0.75f, -1.0 }, { 0.5f, 0.25f, 1.0 } };
    for (const Case& c : cases)
    {
        const double msA = 1.2 + 0.35 * c.depth * c.s;
        const double msB = 1.2 - 0.35 * c.depth * c.s;
        EXPECT_NEAR(impulseDelay(c.depth, c.phase, true), msA * 0.001 * sr - 1.0, positionRounding)
            << "line a, depth " << c.depth << ", phase " << c.phase;
        EXPECT_NEAR(impulseDelay(c.depth, c.phase, false), msB * 0.001 * sr - 1.0, positionRounding)
            << "line b, depth " << c.depth << ", phase " << c.phase;
    }
}

TEST(Motion, WetShareGrowsWithDepthUpToFullAtFourHundredths)
{
    // Below a depth of 0.04 the wet share is 25 x depth, so the deviation from the dry signal
    // grows with depth squared; above it the share is full and the deviation grows with depth.
    auto deviation = [](float depth) {
        const Rotation rot = rotate(depth, 2.f, 48000);
        double dev = 0.0;
        for (std::size_t i = 100; i < rot.pan.size(); ++i)
            dev = std::max(dev, std::fabs(rot.pan[i] - 0.5));
        return dev;
    };
    // Higher-order terms of the pan law move the ratios by about a percent.
    constexpr double panLawCurvature = 0.03;
    struct Case { float lower, higher; double ratio; };
    const Case cases[] = { { 0.01f, 0.02f, 4.0 }, { 0.005f, 0.02f, 16.0 }, { 0.04f, 0.08f, 2.0 }, { 0.1f, 0.3f, 3.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR(deviation(c.higher) / deviation(c.lower), c.ratio, c.ratio * panLawCurvature) << c.lower << " -> " << c.higher;
}

TEST(Motion, FadesOutWithTheSmoothedDepthAfterTheDepthGoesToZero)
{
    kyv::Motion motion(sr);
    motion.depth = 1.f;
    int activeSamples = 0;
    for (int i = 0; i < 40000; ++i)
    {
        const float phase = motion.phase;
        float l = 0.5f, r = 0.25f;
        motion.process(l, r, 1.f, 0.f);
        if (motion.phase != phase)
            activeSamples = i + 1;
        else
        {
            EXPECT_EQ(l, 0.5f);
            EXPECT_EQ(r, 0.25f);
        }
    }
    // depth x 0.9995^n falls below 1e-5 after ln(1e-5) / ln(0.9995) = 23020 samples.
    EXPECT_NEAR(activeSamples, 23020, 5);
}

TEST(Motion, ANonFiniteRateOrDepthGivesANonFinitePairForTheOutputGuard)
{
    // A bad setting sends the read positions of the lines off the number line; the reads must
    // give something the output guard recognises, not an index made from it.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float rateHz, depth; };
    const Case cases[] = { { nan, 0.5f }, { inf, 0.5f }, { 1.f, inf } };
    for (const auto& c : cases)
    {
        kyv::Motion motion(sr);
        float l = 0.5f, r = 0.25f;
        for (int i = 0; i < 100; ++i)
        {
            l = 0.5f;
            r = 0.25f;
            motion.process(l, r, 1.f, 0.5f);
        }
        l = 0.5f;
        r = 0.25f;
        motion.process(l, r, c.rateHz, c.depth);
        EXPECT_FALSE(std::isfinite(l + r)) << c.rateHz << " " << c.depth;
    }
}

} // namespace
