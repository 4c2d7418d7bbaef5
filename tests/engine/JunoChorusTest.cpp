#include "engine/Effects/JunoChorus.h"
#include "engine/Xorshift32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr float sr = 48000.f;

struct DelayTrace
{
    std::vector<double> left, right; // wet delay in samples at each output sample
};

// Feeds a slow ramp: a linearly interpolated read of a ramp is the ramp itself, delayed, so the
// wet delay can be read back from the output. The wet low-pass adds a constant lag of under a
// sample on a ramp.
DelayTrace traceDelays(int mode, int n)
{
    constexpr double slope = 1e-3;
    kyv::JunoChorus chorus(sr);
    DelayTrace t;
    for (int i = 0; i < n; ++i)
    {
        const auto x = static_cast<float>(slope * i);
        float l = x, r = x;
        chorus.process(l, r, mode);
        const double wetL = l / 0.75 - x;
        const double wetR = r / 0.75 - x;
        t.left.push_back(i - wetL / slope);
        t.right.push_back(i - wetR / slope);
    }
    return t;
}

// Mean period, in samples, of the upward crossings of the midpoint of a periodic trace. A
// crossing counts only after the trace went well below it, so rounding jitter at a slow
// crossing is not taken for a cycle.
double meanPeriod(const std::vector<double>& v, double mid, double hysteresis, std::size_t from)
{
    std::vector<std::size_t> ups;
    bool armed = false;
    for (std::size_t i = from; i < v.size(); ++i)
    {
        if (v[i] < mid - hysteresis)
            armed = true;
        else if (armed && v[i] >= mid)
        {
            ups.push_back(i);
            armed = false;
        }
    }
    if (ups.size() < 2)
        return 0.0;
    return static_cast<double>(ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
}

TEST(JunoChorus, ModesSweepAroundThreePointFiveMillisecondsAtTheirRatesAndDepths)
{
    struct Case { int mode; double rateHz, depthSec; };
    const Case cases[] = { { 1, 0.513, 0.0019 }, { 2, 0.863, 0.0019 }, { 3, 9.75, 0.00025 } };
    for (const auto& c : cases)
    {
        const double period = sr / c.rateHz;
        const auto settle = static_cast<std::size_t>(400); // the lines fill and the wet filter settles
        const DelayTrace t = traceDelays(c.mode, static_cast<int>(settle + 2.2 * period));
        const auto [minL, maxL] = std::minmax_element(t.left.begin() + settle, t.left.end());
        const auto [minR, maxR] = std::minmax_element(t.right.begin() + settle, t.right.end());

        // Swing of the delay: 2 x depth, on both sides.
        EXPECT_NEAR(*maxL - *minL, 2.0 * c.depthSec * sr, 0.1) << c.mode;
        EXPECT_NEAR(*maxR - *minR, 2.0 * c.depthSec * sr, 0.1) << c.mode;
        // Centred on 3.5 ms; the write-then-read order and the filter's lag move it by under 2 samples.
        const double mid = (*maxL + *minL) / 2.0;
        EXPECT_NEAR(mid, 0.0035 * sr, 2.0) << c.mode;
        // The sides move in opposite directions.
        for (std::size_t i = settle; i < t.left.size(); i += 97)
            ASSERT_NEAR(t.left[i] + t.right[i], 2.0 * mid, 0.1) << c.mode << " at " << i;
        // The rate, from the triangle's period. The float phase accumulator rounds each small
        // increment, which moves slow rates by a few hundredths of a percent.
        constexpr double phaseRounding = 1e-3;
        EXPECT_NEAR(meanPeriod(t.left, mid, 0.25 * (*maxL - *minL), settle), period, period * phaseRounding) << c.mode;
    }
}

TEST(JunoChorus, OutputsHalfDryMonoPlusWetAtThreeQuarters)
{
    // A pure side signal has no mono part, so once the lines hold only it the output is silence.
    kyv::JunoChorus chorus(sr);
    uint32_t seed = 3;
    float l = 0.f, r = 0.f;
    for (int i = 0; i < 10000; ++i)
    {
        const float x = kyv::xorshift32(seed);
        l = x;
        r = -x;
        chorus.process(l, r, 1);
    }
    EXPECT_EQ(l, 0.f);
    EXPECT_EQ(r, 0.f);

    // A constant mono input settles to 0.75 x (dry + wet) = 1.5 x the input.
    kyv::JunoChorus settled(sr);
    for (int i = 0; i < 10000; ++i)
    {
        l = 0.4f;
        r = 0.4f;
        settled.process(l, r, 2);
    }
    EXPECT_NEAR(l, 0.6f, 1e-6f);
    EXPECT_NEAR(r, 0.6f, 1e-6f);
}

TEST(JunoChorus, OffLeavesTheLfoAndLinesAlone)
{
    kyv::JunoChorus chorus(sr);
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.5f, r = 0.1f;
        chorus.process(l, r, 3);
    }
    const float phase = chorus.phase;
    const int32_t pos = chorus.left.pos;
    float l = 0.9f, r = -0.9f;
    chorus.process(l, r, 0);
    EXPECT_EQ(l, 0.9f);
    EXPECT_EQ(r, -0.9f);
    EXPECT_EQ(chorus.phase, phase);
    EXPECT_EQ(chorus.left.pos, pos);
}

} // namespace
