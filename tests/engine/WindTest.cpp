#include "engine/Effects/Wind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

constexpr float sr = 48000.f;

struct Render
{
    std::vector<float> left, right;
};

// The layer alone (silent input), with the key held and the gate already open, at 120 BPM.
Render renderWind(const kyv::Wind::Settings& s, int n, float gate = 1.f)
{
    kyv::Wind wind(sr);
    wind.gate = gate;
    Render out;
    for (int i = 0; i < n; ++i)
    {
        float l = 0.f, r = 0.f;
        wind.process(l, r, s, 1, i / 24000.0);
        out.left.push_back(l);
        out.right.push_back(r);
    }
    return out;
}

std::vector<double> windowRms(const std::vector<float>& v, int window)
{
    std::vector<double> rms;
    for (std::size_t start = 0; start + static_cast<std::size_t>(window) <= v.size(); start += static_cast<std::size_t>(window))
    {
        double e = 0.0;
        for (std::size_t i = start; i < start + static_cast<std::size_t>(window); ++i)
            e += double(v[i]) * v[i];
        rms.push_back(std::sqrt(e / window));
    }
    return rms;
}

// Averaged power at one frequency: Hann-windowed Goertzel over consecutive blocks.
double powerAt(const std::vector<float>& v, double hz)
{
    constexpr int block = 1024;
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / sr);
    double total = 0.0;
    for (std::size_t start = 0; start + block <= v.size(); start += block)
    {
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < block; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (block - 1));
            const double s = v[start + static_cast<std::size_t>(i)] * hann + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        total += s1 * s1 + s2 * s2 - k * s1 * s2;
    }
    return total;
}

TEST(Wind, KeyGateOpensAndClosesWithItsTimeConstants)
{
    struct Case { float from; int keyHeld; double seconds; double expected; };
    const Case cases[] = {
        { 0.f, 1, 0.25, 1.0 - std::exp(-1.0) },       // opens with 0.25 s
        { 0.f, 1, 1.0, 1.0 - std::exp(-4.0) },
        { 1.f, 0, 1.0 / 1.2, std::exp(-1.0) },        // closes with about 0.83 s
        { 1.f, 0, 2.0, std::exp(-2.4) },
    };
    // The gate moves in float steps of rate / sr, which differ from the exponential by ~1e-5.
    constexpr double steppedDecay = 1e-4;
    for (const auto& c : cases)
    {
        kyv::Wind wind(sr);
        wind.gate = c.from;
        for (int i = 0; i < static_cast<int>(std::lround(c.seconds * sr)); ++i)
        {
            float l = 0.f, r = 0.f;
            wind.process(l, r, { 0.f, 2500.f, 0.6f, 12 }, c.keyHeld, 0.0);
        }
        EXPECT_NEAR(wind.gate, c.expected, steppedDecay) << c.from << " -> " << c.keyHeld << " for " << c.seconds;
    }
}

TEST(Wind, FallsSilentOnceTheGateIsClosedAndWakesOnAKey)
{
    kyv::Wind wind(sr);
    wind.gate = 1.f;
    const kyv::Wind::Settings s { 1.f, 2500.f, 0.6f, 0 };
    int lastSound = -1;
    for (int i = 0; i < 400000; ++i)
    {
        float l = 0.f, r = 0.f;
        wind.process(l, r, s, 0, 0.0);
        if (l != 0.f || r != 0.f)
            lastSound = i;
    }
    // (1 - 1.2 / sr)^n falls below 1e-4 after ln(1e-4) / ln(1 - 1.2 / 48000) = 368,400 samples.
    EXPECT_NEAR(lastSound, 368400, 100);

    const uint32_t counter = wind.counter;
    int firstSound = -1;
    for (int i = 0; i < 4800 && firstSound < 0; ++i)
    {
        float l = 0.f, r = 0.f;
        wind.process(l, r, s, 1, 0.0);
        if (l != 0.f)
            firstSound = i;
    }
    EXPECT_EQ(wind.counter, counter + 1u); // the counter stood still while silent
    EXPECT_GE(firstSound, 0);
    EXPECT_LT(firstSound, 100);
}

TEST(Wind, AmountScalesTheLayer)
{
    const Render full = renderWind({ 1.f, 2500.f, 0.6f, 12 }, 20000, 0.5f);
    const Render half = renderWind({ 0.5f, 2500.f, 0.6f, 12 }, 20000, 0.5f);
    for (std::size_t i = 0; i < full.left.size(); ++i)
    {
        ASSERT_EQ(half.left[i], full.left[i] * 0.5f) << i;
        ASSERT_EQ(half.right[i], full.right[i] * 0.5f) << i;
    }
}

TEST(Wind, WithoutMovementTheBandSitsAtTheToneAndTheLevelIsSteadyAndCentred)
{
    for (const float tone : { 800.f, 3200.f })
    {
        const Render out = renderWind({ 1.f, tone, 0.f, 12 }, 4 * 48000);
        const double peak = powerAt(out.left, tone);
        EXPECT_GT(peak, 5.0 * powerAt(out.left, tone / 4.0)) << tone;
        EXPECT_GT(peak, 5.0 * powerAt(out.left, tone * 4.0)) << tone;

        // Noise estimates over half a second scatter by a few percent.
        constexpr double noiseScatter = 0.1;
        const std::vector<double> rmsL = windowRms(out.left, 24000), rmsR = windowRms(out.right, 24000);
        for (std::size_t k = 1; k < rmsL.size(); ++k)
        {
            EXPECT_NEAR(rmsL[k] / rmsL[0], 1.0, noiseScatter) << tone << " window " << k;
            EXPECT_NEAR(rmsR[k] / rmsL[k], 1.0, noiseScatter) << tone << " window " << k;
        }
    }
}

TEST(Wind, SyncedSwellRisesOverOneCycleAndFallsOverTheNext)
{
    // "1 BAR" at 120 BPM: the LFO cycle is 4 beats (2 s) and the swell returns to silence every
    // 8 beats (4 s), at beats 0, 8, 16.
    const Render out = renderWind({ 1.f, 2500.f, 1.f, 12 }, static_cast<int>(8.5 * sr));
    constexpr int window = 2400; // 50 ms
    // Both channels together: the pan jumps when the LFO wraps.
    std::vector<float> both;
    for (std::size_t i = 0; i < out.left.size(); ++i)
        both.push_back(std::hypot(out.left[i], out.right[i]));
    const std::vector<double> rms = windowRms(both, window);
    auto quietestBetween = [&](double fromSec, double toSec) {
        const auto from = static_cast<std::ptrdiff_t>(fromSec * sr / window);
        const auto to = static_cast<std::ptrdiff_t>(toSec * sr / window);
        const auto at = std::min_element(rms.begin() + from, rms.begin() + to) - rms.begin();
        return (static_cast<double>(at) + 0.5) * window / sr;
    };
    auto rmsAt = [&](double sec) { return rms[static_cast<std::size_t>(sec * sr / window)]; };
    EXPECT_NEAR(quietestBetween(3.0, 5.0), 4.0, 0.1);
    EXPECT_NEAR(quietestBetween(7.0, 8.4), 8.0, 0.1);

    // The band and the pan follow the LFO phase alone, so the same phase one cycle later differs
    // only by the swell: a quarter into the rising cycle sv = 0.146, into the falling one 0.854,
    // and the level goes with sv^2 (a ratio of 34).
    EXPECT_NEAR(rmsAt(2.5) / rmsAt(0.5), 34.0, 12.0);
    EXPECT_NEAR(rmsAt(1.5) / rmsAt(3.5), 34.0, 12.0);
}

TEST(Wind, ARefreshSetsLevelAndPanFromTheSyncedPhase)
{
    // The first running sample refreshes the controls from the beat position. The level is a
    // float product whose rounding depends on its order (the square of the swell first), so it
    // is compared exactly with the formula written out in single precision.
    struct Case { float amount, move, gate; double beat; };
    const Case cases[] = {
        { 1.f, 0.3f, 1.f, 11.47 }, { 1.f, 0.3f, 1.f, 12.95 }, { 1.f, 0.3f, 1.f, 20.35 },
        { 0.8f, 1.f, 0.5f, 5.3 }, { 1.f, 0.f, 1.f, 2.0 },
    };
    constexpr float twoPi = 6.28318548f;
    for (const auto& c : cases)
    {
        kyv::Wind wind(sr);
        wind.gate = c.gate;
        float l = 0.f, r = 0.f;
        wind.process(l, r, { c.amount, 2500.f, c.move, 12 }, 1, c.beat); // "1 BAR": 4 beats

        const double q = c.beat / 4.0;
        const auto phase = static_cast<float>(q - std::floor(q));
        const auto parity = static_cast<float>(std::fmod(std::floor(q), 2.0));
        const float sv = 0.5f - 0.5f * std::cos(twoPi * (phase * 0.5f + 0.5f * parity));
        const float sv2 = sv * sv;
        EXPECT_EQ(wind.phase, phase) << c.beat;
        EXPECT_EQ(wind.level, c.amount * 0.55f * wind.gate * ((1.f - c.move) + 1.6f * c.move * sv2)) << c.beat; // this sample's gate
        EXPECT_EQ(wind.pan, 0.5f + 0.42f * c.move * std::sin(0.75f * twoPi * phase + 1.f)) << c.beat;
    }
}

TEST(Wind, FreeSwellRisesOverEachCycleAndDropsWhenThePhaseWraps)
{
    // Free running, the LFO turns at 0.11 cycles per second: a wrap every 9.09 s, where the
    // swell falls from its top to silence at once.
    const Render out = renderWind({ 1.f, 2500.f, 1.f, 0 }, 12 * 48000);
    constexpr int window = 1200;
    const std::vector<double> rms = windowRms(out.left, window);
    std::size_t biggestDrop = 1;
    for (std::size_t k = 1; k < rms.size(); ++k)
        if (rms[k - 1] - rms[k] > rms[biggestDrop - 1] - rms[biggestDrop])
            biggestDrop = k;
    EXPECT_NEAR(static_cast<double>(biggestDrop) * window / sr, 16.0 * 48000.0 / 1.76 / sr, 0.05);
}

} // namespace
