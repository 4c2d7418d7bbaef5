/*
 * Checks the wavetable oscillator's tick() against the shared wave bank. The expected values come
 * from bankAt(), which repeats the table lookup in double for one level, or from a second
 * oscillator started at a known phase. Each case builds a fresh oscillator, sets its phase by hand
 * and makes one tick, because tick() moves the phase on after reading. The last test instead runs
 * one oscillator through thousands of ticks and counts allocations.
 */
#include "engine/WtOsc.h"

#include "engine/WaveBank.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// Held as a float so that sample / frameLength is a fraction of a cycle; as the length is 1024,
// whole and half samples convert to a phase without rounding.
constexpr float frameLength = kyv::WaveBank::frameLength;
constexpr float lowestInc = 1.0e-7f; // far below the first level change

// Reference read of one level of a table with linear interpolation over sample and frame.
double bankAt(int table, int level, double framePos, double samplePos)
{
    const auto& data = kyv::waveBank().tables[table].data;
    auto at = [&](int f, int s) {
        // The mask wraps the right-hand neighbour into the cycle: at sample position 1023.5, s0 +
        // 1 is 1024 and reads sample 0.
        return static_cast<double>(data[level * kyv::WaveBank::levelStride + f * kyv::WaveBank::frameLength + (s & 1023)]);
    };
    // Stopping at 30 keeps f0 + 1 inside the 32 frames. Frame position 31.0 gives f0 = 30 and ff =
    // 1, which yields frame 31 exactly.
    const int f0 = std::min(static_cast<int>(framePos), 30);
    const int s0 = static_cast<int>(samplePos);
    const double ff = framePos - f0;
    const double sf = samplePos - s0;
    auto row = [&](int f) { return at(f, s0) + sf * (at(f, s0 + 1) - at(f, s0)); };
    return row(f0) + ff * (row(f0 + 1) - row(f0));
}

TEST(WtOsc, InterpolatesOverSampleAndFrameAndClampsItsInputs)
{
    // Linear interpolation in float against a reference in double.
    constexpr double interpolationRounding = 2e-7;
    struct Case
    {
        const char* what;
        float phase;
        int table;
        float pos;
        int readTable;
        double readFrame;
        double readSample;
    };
    // Position 0 to 1 spans frames 0 to 31, so 0.5 / 31 lands on frame 0.5 and 0.5 on frame 15.5.
    const Case cases[] = {
        { "a stored sample", 100.f / frameLength, 2, 0.f, 2, 0.0, 100.0 },
        { "between two samples", 100.5f / frameLength, 2, 0.f, 2, 0.0, 100.5 },
        { "between the last sample and the first", 1023.5f / frameLength, 4, 0.f, 4, 0.0, 1023.5 },
        { "between two frames", 300.f / frameLength, 0, 0.5f / 31.f, 0, 0.5, 300.0 },
        { "position 1 is the last frame", 300.f / frameLength, 0, 1.f, 0, 31.0, 300.0 },
        { "position above 1", 300.f / frameLength, 0, 1.5f, 0, 31.0, 300.0 },
        { "position below 0", 300.f / frameLength, 0, -1.f, 0, 0.0, 300.0 },
        { "position not a number", 300.f / frameLength, 0, nan, 0, 0.0, 300.0 },
        { "table below 0", 200.f / frameLength, -3, 0.5f, 0, 15.5, 200.0 },
        { "table beyond the last", 200.f / frameLength, 9, 0.5f, 7, 15.5, 200.0 },
    };
    for (const Case& c : cases)
    {
        kyv::WtOsc osc;
        osc.phase = c.phase;
        // An increment this low selects level 0 alone, so the reference needs only that level.
        const float out = osc.tick(lowestInc, c.table, c.pos);
        EXPECT_NEAR(out, bankAt(c.readTable, 0, c.readFrame, c.readSample), interpolationRounding) << c.what;
    }
}

TEST(WtOsc, ChoosesTheLevelPairByIncrement)
{
    // The level position comes from a float logarithm.
    constexpr double levelRounding = 1e-5;
    struct Case
    {
        float inc;
        double level; // position between levels: 2.5 is half level 2, half level 3
    };
    // The level is log2(inc * 1024 / 0.42), held between 0 and 6.999. For 0.42 / 128 that is
    // log2(8) = 3, and a factor of sqrt(2) adds half a level.
    const Case cases[] = {
        { 0.f, 0.0 },
        { 0.42f / 2048.f, 0.0 },
        { 0.42f / 1024.f, 0.0 }, // the highest increment that reads level 0 alone
        { 0.42f / 512.f, 1.0 },
        { 0.42f / 512.f * std::sqrt(2.f), 1.5 },
        { 0.42f / 128.f, 3.0 },
        { 0.42f / 16.f, 6.0 },
        { 0.42f / 8.f, 6.999 }, // the top pair, held just short of level 7 alone
        { 0.45f, 6.999 },
        { 3.f, 6.999 },
    };
    constexpr int pulse = 4; // frame 0 is a square: its ripple differs at every level
    // A whole sample close to the square's rising edge: nothing is interpolated between samples or
    // frames, which leaves the level blend as the only variable.
    constexpr int sample = 3;
    for (const Case& c : cases)
    {
        kyv::WtOsc osc;
        osc.phase = sample / frameLength;
        const float out = osc.tick(c.inc, pulse, 0.f);
        const int k = static_cast<int>(c.level);
        const double lf = c.level - k;
        // Level 6.999 gives k = 6 and lf = 0.999, so k + 1 is at most 7, the last level. An entry
        // of 7.0 in the cases would read past the table.
        const double expected = (1.0 - lf) * bankAt(pulse, k, 0.0, sample) + lf * bankAt(pulse, k + 1, 0.0, sample);
        EXPECT_NEAR(out, expected, levelRounding) << "inc " << c.inc;
    }
}

TEST(WtOsc, AdvancesAfterReadingAndRepairsItsPhase)
{
    struct Case
    {
        const char* what;
        float phase;
        float inc;
        float readPhase; // the phase the output is read at
        float after;
    };
    // The wrap case steps 0.875 + 0.25 = 1.125 to 0.125; the held one steps 0.25 + 0.45 to 0.7.
    const Case cases[] = {
        { "plain step", 0.25f, 0.125f, 0.25f, 0.375f },
        { "wrap", 0.875f, 0.25f, 0.875f, 0.125f },
        { "increment held at 0.45", 0.25f, 0.7f, 0.25f, 0.7f },
        { "negative increment stands still", 0.25f, -0.1f, 0.25f, 0.25f },
        { "non-finite increment stands still", 0.25f, nan, 0.25f, 0.25f },
        { "phase above 1 is folded", 1.25f, 0.125f, 0.25f, 0.375f },
        { "negative phase is folded", -0.25f, 0.125f, 0.75f, 0.875f },
        { "non-finite phase restarts at 0", inf, 0.125f, 0.f, 0.125f },
        { "phase not a number restarts at 0", nan, 0.125f, 0.f, 0.125f },
    };
    for (const Case& c : cases)
    {
        kyv::WtOsc osc;
        osc.phase = c.phase;
        const float out = osc.tick(c.inc, 6, 0.25f);

        kyv::WtOsc reference;
        reference.phase = c.readPhase;
        // Both oscillators get the same raw increment and so the same levels, which allows an
        // exact comparison: only the starting phase can make them differ.
        EXPECT_EQ(out, reference.tick(c.inc, 6, 0.25f)) << c.what;
        EXPECT_EQ(osc.phase, c.after) << c.what;
    }
}

TEST(WtOsc, PhaseZeroReadsSilenceInEveryTable)
{
    // Every frame is a sum of sines starting at phase 0.
    constexpr float startRounding = 1e-6f;
    for (int table = 0; table < 8; ++table)
        for (float pos = 0.f; pos <= 1.f; pos += 0.0625f)
            for (float inc : { 0.f, 0.01f, 0.3f })
            {
                // Rebuilt for every combination, since a tick with a non-zero increment leaves
                // phase 0 behind.
                kyv::WtOsc osc;
                EXPECT_NEAR(osc.tick(inc, table, pos), 0.f, startRounding) << table << " " << pos << " " << inc;
            }
}

TEST(WtOsc, TickAllocatesNothing)
{
    // The bank is built on first use, and that must happen before the counter exists or its
    // allocations would be counted.
    kyv::waveBank();
    kyv::WtOsc osc;
    testing_support::AllocationCounter counter;
    float sum = 0.f;
    // The increment climbs from 0.003 to about 0.044, moving the level from about 2.9 to 6.7 while
    // the table changes every tick.
    for (int i = 0; i < 4096; ++i)
        sum += osc.tick(0.003f + 1e-5f * i, i % 8, i / 4096.f);
    EXPECT_EQ(counter.count(), 0u);
    // A NaN or infinity from any tick would persist in the sum.
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
