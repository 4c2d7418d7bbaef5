#include "engine/Osc.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr uint32_t outputDelay = 16;

float tickFree(kyv::Osc& osc, float inc, float shape, float pw = 0.f)
{
    bool wrapped = false;
    float frac = 0.f;
    return osc.tick(inc, shape, pw, wrapped, frac, -1.f);
}

// The output once the phase has reached cycle position m / 8192, starting from phase 0. With a
// power-of-two increment the phase runs exactly, and corrections only touch the 16 samples on
// either side of a jump, so a position well away from the jumps shows the naive waveform alone.
float outputAtPosition(float shape, float pw, int m)
{
    constexpr float inc = 1.f / 8192.f;
    kyv::Osc osc;
    float out = 0.f;
    for (int call = 0; call < m + static_cast<int>(outputDelay); ++call)
        out = tickFree(osc, inc, shape, pw);
    return out;
}

TEST(Osc, ShapeControlSweepsTriangleSawSquareAndPulse)
{
    // Widths and levels go through a few float operations.
    constexpr float lawRounding = 1e-6f;
    struct Case
    {
        float shape;
        float pw;
        int position; // in 1/8192 of a cycle
        float expected;
    };
    const Case cases[] = {
        { 0.f, 0.f, 128, -0.9375f }, // triangle rising from -1
        { 0.f, 0.f, 4096, 1.f },
        { 0.f, 0.f, 6144, 0.f },
        { 0.5f, 0.f, 2048, -0.25f },   // half-way between triangle (0) and saw (-0.5)
        { 1.f, 0.f, 2048, -0.5f },     // pure sawtooth
        { 1.f, 0.f, 6144, 0.5f },
        { 1.5f, 0.f, 2048, 0.25f },    // half saw, half square
        { 1.5f, 0.f, 6144, -0.25f },
        { 2.f, 0.f, 2048, 1.f },       // pure square, width 0.5
        { 2.f, 0.f, 6144, -1.f },
        { 2.f, 0.25f, 5120, 1.f },     // width 0.75
        { 2.f, 0.25f, 7168, -1.f },
        { 2.f, 0.6f, 7808, 1.f },      // width held at 0.96
        { 2.f, 0.6f, 8064, -1.f },
        { 2.f, -0.6f, 256, 1.f },      // width held at 0.04
        { 2.f, -0.6f, 512, -1.f },
        { 2.5f, 0.f, 2048, 0.58f },    // width 0.29, lifted by its mean: high at 2d
        { 2.5f, 0.f, 6144, -1.42f },   // low at 2d - 2
        { 3.f, 0.f, 384, 0.16f },      // narrowest pulse, width 0.08
        { 3.f, 0.f, 4096, -1.84f },
        { 3.f, 0.5f, 4096, 1.16f },    // width 0.58 through the offset
    };
    for (const Case& c : cases)
        EXPECT_NEAR(outputAtPosition(c.shape, c.pw, c.position), c.expected, lawRounding)
            << "shape " << c.shape << " pw " << c.pw << " at " << c.position << "/8192";
}

TEST(Osc, MeanIsZeroUpToTheSquareAndFollowsTheWidthAbove)
{
    // The corrections add a tiny offset per jump (about 1e-4 of a cycle of 8192 samples).
    constexpr float meanTolerance = 1e-3f;
    struct Case
    {
        float shape;
        float pw;
        float mean;
    };
    const Case cases[] = {
        { 0.f, 0.f, 0.f },
        { 1.f, 0.f, 0.f },
        { 2.f, 0.f, 0.f },
        { 2.5f, 0.f, -0.84f }, // 4d - 2 with d = 0.29
        { 3.f, 0.f, -1.68f },  // 4d - 2 with d = 0.08
    };
    for (const Case& c : cases)
    {
        constexpr int cycle = 8192;
        kyv::Osc osc;
        for (int i = 0; i < cycle; ++i)
            tickFree(osc, 1.f / cycle, c.shape, c.pw);
        double sum = 0.0;
        for (int i = 0; i < cycle; ++i)
            sum += tickFree(osc, 1.f / cycle, c.shape, c.pw);
        EXPECT_NEAR(sum / cycle, c.mean, meanTolerance) << "shape " << c.shape;
    }
}

TEST(Osc, OutputRuns16SamplesBehindThePhase)
{
    kyv::Osc osc;
    constexpr float inc = 1.f / 64.f;
    for (uint32_t call = 0; call < 64; ++call)
    {
        const float out = tickFree(osc, inc, 0.f); // triangle: no jumps, no corrections
        if (call < outputDelay)
        {
            EXPECT_EQ(out, 0.f) << call;
            continue;
        }
        const float phase = static_cast<float>(call - outputDelay + 1) * inc;
        EXPECT_EQ(out, 1.f - 4.f * std::fabs(phase - 0.5f)) << call;
    }
}

TEST(Osc, ReportsWrapsWithTheClampedIncrement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float phase;
        float inc;
        float usedInc; // the increment after clamping
        bool wrapped;
    };
    const Case cases[] = {
        { "no wrap", 0.5f, 0.2f, 0.2f, false },
        { "wrap", 0.9f, 0.2f, 0.2f, true },
        { "increment held at 0.45", 0.8f, 0.7f, 0.45f, true },
        { "zero runs at 1e-6", 0.9999995f, 0.f, 1.0e-6f, true },
        { "negative runs at 1e-6", 0.25f, -3.f, 1.0e-6f, false },
        { "not a number runs at 1e-6", 0.25f, nan, 1.0e-6f, false },
    };
    for (const Case& c : cases)
    {
        kyv::Osc osc;
        osc.phase = c.phase;
        bool wrapped = ! c.wrapped; // both outs are reset on entry
        float frac = 7.f;
        osc.tick(c.inc, 1.f, 0.f, wrapped, frac, -1.f);

        const float t = c.phase + c.usedInc;
        const float after = c.wrapped ? t - 1.f : t;
        EXPECT_EQ(wrapped, c.wrapped) << c.what;
        EXPECT_EQ(osc.phase, after) << c.what;
        EXPECT_EQ(frac, c.wrapped ? after / c.usedInc : 0.f) << c.what;
        EXPECT_GE(frac, 0.f) << c.what;
        EXPECT_LT(frac, 1.f) << c.what;
    }
}

// One tick from a fresh oscillator must place exactly the listed steps: each step of height amp
// that happened x samples before the current sample adds amp * residual(i + x) to the sample i
// places after it, the first of which (i = -16) is output by this very call.
TEST(Osc, CorrectsEveryJumpWithABandLimitedStep)
{
    // Step positions and heights come out of float phase arithmetic.
    constexpr float stepRounding = 1e-5f;
    struct Step
    {
        float x;
        float amp;
    };
    struct Case
    {
        const char* what;
        float phase;
        float inc;
        float shape;
        float pw;
        float syncFrac;
        std::vector<Step> steps;
        float newPhase;
        bool wrapped;
    };
    const Case cases[] = {
        { "saw wraps: falls by 2", 0.9f, 0.2f, 1.f, 0.f, -1.f, { { 0.5f, -2.f } }, 0.1f, true },
        { "square wraps: rises by 2", 0.95f, 0.1f, 2.f, 0.f, -1.f, { { 0.5f, 2.f } }, 0.05f, true },
        { "square passes its width edge: falls by 2", 0.4f, 0.2f, 2.f, 0.f, -1.f, { { 0.5f, -2.f } }, 0.6f, false },
        { "pulse wraps, then passes its edge", 0.9f, 0.2f, 3.f, -0.03f, -1.f, { { 0.5f, 2.f }, { 0.25f, -2.f } }, 0.1f, true },
        { "triangle has no jump", 0.9f, 0.2f, 0.f, 0.f, -1.f, {}, 0.1f, true },
        { "half saw, half square: the wrap's jumps cancel", 0.9f, 0.2f, 1.5f, 0.f, -1.f, {}, 0.1f, true },
        { "three quarters saw: falls by 1 at the wrap", 0.9f, 0.2f, 1.25f, 0.f, -1.f, { { 0.5f, -1.f } }, 0.1f, true },
        { "restart of a saw", 0.3f, 0.1f, 1.f, 0.f, 0.25f, { { 0.25f, -0.75f } }, 0.025f, false },
        { "restart exactly at the sample", 0.6f, 0.1f, 1.f, 0.f, 0.f, { { 0.f, -1.4f } }, 0.f, false },
        { "restart hides the width edge it passes", 0.45f, 0.1f, 2.f, 0.f, 0.5f, { { 0.5f, 2.f } }, 0.05f, false },
        { "restart of a narrow pulse: back up to 2d", 0.5f, 0.1f, 3.f, 0.f, 0.2f, { { 0.2f, 2.f } }, 0.02f, false },
        { "restart of a triangle", 0.2f, 0.1f, 0.f, 0.f, 0.5f, { { 0.5f, -1.f } }, 0.05f, false },
    };
    const kyv::BlepTable& table = kyv::blepTable();
    for (const Case& c : cases)
    {
        kyv::Osc osc;
        osc.phase = c.phase;
        osc.index = 40;
        bool wrapped = false;
        float frac = 0.f;
        const float out = osc.tick(c.inc, c.shape, c.pw, wrapped, frac, c.syncFrac);

        auto expectedAt = [&](int i) {
            float sum = 0.f;
            for (const Step& s : c.steps)
                sum += s.amp * table.lookup(static_cast<float>(i) + s.x);
            return sum;
        };
        EXPECT_NEAR(out, expectedAt(-16), stepRounding) << c.what;
        for (int i = -15; i < 16; ++i)
            EXPECT_NEAR(osc.corr[(40u + static_cast<uint32_t>(i)) % 64u], expectedAt(i), stepRounding)
                << c.what << ", tap " << i;
        EXPECT_NEAR(osc.phase, c.newPhase, stepRounding) << c.what;
        EXPECT_EQ(wrapped, c.wrapped) << c.what;
        EXPECT_EQ(osc.index, 41u) << c.what;
    }
}

TEST(Osc, WriteCounterWrapsWithoutAGlitch)
{
    kyv::Osc fromZero;
    kyv::Osc nearWrap;
    nearWrap.index = 0xfffffff0u;
    fromZero.phase = nearWrap.phase = 0.3f;
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(tickFree(fromZero, 0.013f, 2.7f, 0.1f), tickFree(nearWrap, 0.013f, 2.7f, 0.1f)) << i;
    EXPECT_EQ(nearWrap.index, 0xfffffff0u + 300u);
}

TEST(Osc, TickAllocatesNothing)
{
    kyv::blepTable();
    kyv::Osc master;
    kyv::Osc slave;
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 4096; ++i)
    {
        bool wrapped = false;
        float frac = 0.f;
        master.tick(0.011f, 1.3f, 0.f, wrapped, frac, -1.f);
        bool unused = false;
        float unusedFrac = 0.f;
        slave.tick(0.029f, 2.6f, 0.05f, unused, unusedFrac, wrapped ? frac : -1.f);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
