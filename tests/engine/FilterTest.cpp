/*
 * Tests the voice filters in two ways. The first three tests run one filter sample by sample
 * through a small wrapper and judge what comes out: gain and slope, lift at the cutoff, and
 * finite, bounded output under extreme settings. The last two run the four-lane code beside the
 * one-value functions on the same input and require identical results. The wrapper keeps its state
 * from call to call, so samples must go through it in order and each measurement needs a fresh
 * copy.
 */
#include "engine/FastExp2.h"
#include "engine/LadderFilter.h"
#include "engine/SoftSat.h"
#include "engine/StateVariableFilter.h"
#include "engine/VoiceFilterTypes.h"

#include "engine/Xorshift32.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{

constexpr float rate = 96000.f; // the voice loop at 48 kHz output
constexpr float cutoffHz = 1000.f;

// One voice filter of any type, driven as the voice drives it (drive d sets the gain 1 + 3d).
// A ladder runs in lane 0 of a lane set.
struct Filter
{
    int32_t type;
    int32_t poles = 4;
    float resonance = 0.f;
    float drive = 0.f;
    kyv::LadderLanes ladder {};
    float s1 = 0.f, s2 = 0.f;
    // The ladder takes its lane settings on the first tick alone, so changing resonance afterwards
    // has no effect there, while the state-variable path reads it on every tick.
    bool ready = false;

    float tick(float x, float fc)
    {
        const float driveGain = 1.f + 3.f * drive;
        const kyv::LadderVoicing voicing = kyv::ladderVoicing(type, 0.35f + 0.65f * drive);
        // Damping falls from 2 at no resonance to 0.05 at full resonance, so it stays above zero
        // over the whole range.
        if (! kyv::ftype::isLadder(type))
            return kyv::svfTick(s1, s2, type, x, fc, rate, 2.f - 1.95f * resonance, driveGain);
        if (! ready)
        {
            ladder.setLane(0, voicing, resonance, driveGain, std::sqrt(driveGain));
            ready = true;
        }
        // Lanes 1 to 3 get silence and a cutoff of 0, and lane 0 alone is read back.
        const kyv::FloatLanes in { x, 0.f, 0.f, 0.f };
        return ladder.tick(in, kyv::ladderCoefLanes(kyv::FloatLanes { fc, 0.f, 0.f, 0.f }, rate), voicing.stageSat, poles)[0];
    }
};

// Steady-state gain for a quiet sine (the saturators stay linear).
double gainAt(Filter filter, double hz)
{
    constexpr double amplitude = 0.01;
    // At 96 kHz this discards 19200 samples of start-up transient and measures over 9600, which is
    // five whole cycles of a 50 Hz sine.
    const int settle = static_cast<int>(rate / 5.f);
    const int measure = static_cast<int>(rate / 10.f);
    double sumIn = 0.0, sumOut = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double x = amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate);
        const double y = filter.tick(static_cast<float>(x), cutoffHz);
        if (n >= settle)
        {
            sumIn += x * x;
            sumOut += y * y;
        }
    }
    // Both sums cover the same samples, so the count cancels and the root of their ratio is the
    // RMS gain.
    return std::sqrt(sumOut / sumIn);
}

double dB(double gain)
{
    return 20.0 * std::log10(gain);
}

TEST(Filter, ResponseShapeOfEveryType)
{
    testing_support::FlushDenormals ftz;
    // The one-pole stages and the trapezoidal filter bend away from the analog slopes toward the
    // top of the oversampled band; the tolerances allow for that.
    struct Case
    {
        const char* name;
        int32_t type;
        // Ladder counts outside 1 to 4 play as the nearest end, as the rows with 0 and 7 check.
        // The state-variable types are never passed this value.
        int32_t poles;
        double passHz;   // a frequency in the pass band
        double passGain; // its gain (the state-variable filter's input stage adds 1.5)
        double fromHz, toHz;
        double slopeDb;  // gain change from fromHz to toHz, two octaves apart
        double slopeTolerance;
    };
    // With the cutoff at 1000 Hz, an analog pole passes 1/(1+4) of the power at 2 kHz and 1/(1+64)
    // at 8 kHz. That ratio of 1/13 is -11.1 dB, and each further pole adds about as much again.
    // The band-pass peaks at 0.75 because the input stage's 1.5 is divided by the damping of 2.
    const Case cases[] = {
        { "ladder 1 pole", 0, 1, 50.0, 1.0, 2000.0, 8000.0, -11.1, 1.0 },
        { "ladder 2 poles", 0, 2, 50.0, 1.0, 2000.0, 8000.0, -22.1, 1.5 },
        { "ladder 3 poles", 0, 3, 50.0, 1.0, 2000.0, 8000.0, -33.2, 2.0 },
        { "ladder 4 poles", 0, 4, 50.0, 1.0, 2000.0, 8000.0, -44.2, 2.5 },
        { "jupiter 1 pole", 1, 1, 50.0, 1.0, 2000.0, 8000.0, -11.1, 1.0 },
        { "jupiter 4 poles", 1, 4, 50.0, 1.0, 2000.0, 8000.0, -44.2, 2.5 },
        { "juno 2 poles", 2, 2, 50.0, 1.0, 2000.0, 8000.0, -22.1, 1.5 },
        { "juno 4 poles", 2, 4, 50.0, 1.0, 2000.0, 8000.0, -44.2, 2.5 },
        { "poles 0 plays 1", 0, 0, 50.0, 1.0, 2000.0, 8000.0, -11.1, 1.0 },
        { "poles 7 plays 4", 1, 7, 50.0, 1.0, 2000.0, 8000.0, -44.2, 2.5 },
        { "svf low-pass", 3, 4, 50.0, 1.5, 4000.0, 16000.0, -25.2, 2.0 },
        { "svf high-pass", 4, 4, 16000.0, 1.5, 62.5, 250.0, 23.6, 2.0 },
        { "svf band-pass above", 5, 4, 1000.0, 0.75, 4000.0, 16000.0, -12.3, 1.5 },
        { "svf band-pass below", 5, 4, 1000.0, 0.75, 62.5, 250.0, 11.5, 1.5 },
        { "type 9 plays the band-pass", 9, 4, 1000.0, 0.75, 4000.0, 16000.0, -12.3, 1.5 },
        { "type -1 plays the band-pass", -1, 4, 1000.0, 0.75, 62.5, 250.0, 11.5, 1.5 },
    };
    for (const Case& c : cases)
    {
        Filter filter { c.type, c.poles };
        EXPECT_NEAR(gainAt(filter, c.passHz) / c.passGain, 1.0, 0.05) << c.name;
        // The filter is passed by value, so both measurements start from silent state. Subtracting
        // decibels also cancels any fixed gain, leaving the slope alone.
        const double slope = dB(gainAt(filter, c.toHz)) - dB(gainAt(filter, c.fromHz));
        EXPECT_NEAR(slope, c.slopeDb, c.slopeTolerance) << c.name;
    }
}

TEST(Filter, ResonanceLiftsTheCutoffRegion)
{
    testing_support::FlushDenormals ftz;
    for (int32_t type : { 0, 1, 2, 3, 4, 5 })
    {
        const double plain = gainAt(Filter { type, 4, 0.f }, cutoffHz);
        // For the state-variable types, resonance 0.6 lowers the damping from 2 to 0.83, which
        // lifts the gain at the cutoff about 2.4 times, well clear of the 1.5 asked for.
        const double resonant = gainAt(Filter { type, 4, 0.6f }, cutoffHz);
        EXPECT_GT(resonant, plain * 1.5) << type;
    }
}

TEST(Filter, FullResonanceAndDriveStayFiniteAndBounded)
{
    testing_support::FlushDenormals ftz;
    for (int32_t type : { 0, 1, 2, 3, 4, 5 })
    {
        for (int32_t poles : { 1, 4 })
        {
            Filter filter { type, poles, 1.f, 1.f };
            uint32_t noise = 12345u;
            float peak = 0.f;
            // Loud noise through a cutoff sweeping 20 Hz .. 43 kHz and back, twice a second.
            for (int n = 0; n < static_cast<int>(rate); ++n)
            {
                const float sweep = 0.5f - 0.5f * std::cos(2.f * 3.14159274f * 2.f * static_cast<float>(n) / rate);
                // Sweeping the exponent moves the cutoff by octaves, so low frequencies get their
                // share of the time. The top, 11.1 octaves above 20 Hz, stays below half the rate.
                const float fc = 20.f * std::exp2(11.1f * sweep);
                const float y = filter.tick(2.f * kyv::xorshift32(noise), fc);
                // This must come before the peak update: std::max(peak, NaN) keeps the old peak,
                // so a NaN would slip past the bound below.
                ASSERT_TRUE(std::isfinite(y)) << type << " at " << n;
                peak = std::max(peak, std::abs(y));
            }
            EXPECT_LT(peak, 20.f) << type << " poles " << poles;
            // A silent filter would meet the upper bound too, so some output is required.
            EXPECT_GT(peak, 0.f) << type;
        }
    }
}

TEST(Filter, LaneFormsMatchTheScalarFormsExactly)
{
    // The ladder runs four voices in lanes; each lane must compute bit for bit what the scalar
    // formulas give.
    uint32_t state = 99u;
    for (int n = 0; n < 20000; ++n)
    {
        const float exponent = 60.f * kyv::xorshift32(state);
        const float z = 4.f * kyv::xorshift32(state);
        const float fc = 22000.f * kyv::xorshift32Unit(state);
        // One set feeds all three functions, and each is checked only in the lanes meant for it: 0
        // and 1 for the exponential, 2 for the saturator, 3 for the cutoff.
        const kyv::FloatLanes lanes { exponent, -exponent, z, fc };
        const kyv::FloatLanes exp2 = kyv::fastExp2Lanes(lanes);
        EXPECT_EQ(exp2[0], kyv::fastExp2(exponent)) << exponent;
        EXPECT_EQ(exp2[1], kyv::fastExp2(-exponent)) << exponent;
        EXPECT_EQ(kyv::softSatLanes(lanes)[2], kyv::softSat(z)) << z;
        // The factor 1.442695 is log2(e), so this is 1 - e^(-2 pi fc / rate), about 0.063 at 1000
        // Hz. Regrouping the products could change the rounding and break the exact match.
        const float coef = 1.f - kyv::fastExp2(std::clamp(-6.28318548f * fc / rate * 1.442695f, -60.f, 60.f));
        EXPECT_EQ(kyv::ladderCoefLanes(lanes, rate)[3], coef) << fc;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(kyv::softSatLanes(kyv::splat(nan))[0]));
    EXPECT_EQ(kyv::softSatLanes(kyv::FloatLanes { -7.f, 7.f, 3.f, -3.f })[0], -1.f);
    EXPECT_EQ(kyv::softSatLanes(kyv::FloatLanes { -7.f, 7.f, 3.f, -3.f })[1], 1.f);
    EXPECT_EQ(kyv::fastExp2(-0.f), 1.f);
    EXPECT_EQ(kyv::fastExp2(3.f), 8.f);
    EXPECT_EQ(kyv::fastExp2(-2.f), 0.25f);
}

TEST(Filter, StateVariableLanesStepAsTheScalarFilterAlone)
{
    // The voices run their state-variable filters four to a set of lanes; each lane must follow
    // svfTick alone bit for bit, for settings in and far outside the usual ranges.
    struct Case
    {
        const char* name;
        float damping, driveGain, fc, amplitude;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The eight cases fill two sets in table order. The two NaN cases share a set with healthy
    // ones, so a NaN leaking into a neighbouring lane would show.
    const Case cases[] = {
        { "gentle", 2.f, 1.f, 800.f, 0.5f },
        { "full resonance, full drive", 0.05f, 4.f, 3000.f, 1.f },
        { "below the lowest cutoff", 1.f, 2.f, 3.f, 0.8f },
        { "at the top", 0.5f, 1.5f, 43200.f, 2.f },
        { "overdriven input", 1.2f, 4.f, 12000.f, 50.f },
        { "silent input", 1.f, 1.f, 500.f, 0.f },
        { "broken cutoff", 1.f, 1.f, nan, 0.5f },
        { "broken input", 1.f, 1.f, 2000.f, nan },
    };
    constexpr std::size_t count = std::size(cases);
    // The array of sets below is sized by a division that rounds down, so leftover cases would
    // index past its end.
    static_assert(count % kyv::laneCount == 0);
    for (const int32_t type : { kyv::ftype::svfLowPass, kyv::ftype::svfHighPass, kyv::ftype::svfBandPass })
    {
        std::array<kyv::StateVariableLanes, count / kyv::laneCount> lanes {};
        std::array<float, count> s1 {}, s2 {};
        for (std::size_t k = 0; k < count; ++k)
        {
            // Case k sits in set k / 4, lane k % 4; case 6, for example, is lane 2 of set 1.
            lanes[k / kyv::laneCount].damping[k % kyv::laneCount] = cases[k].damping;
            lanes[k / kyv::laneCount].driveGain[k % kyv::laneCount] = cases[k].driveGain;
        }
        uint32_t state = 7u;
        for (int sample = 0; sample < 2000; ++sample)
            for (std::size_t set = 0; set < lanes.size(); ++set)
            {
                kyv::FloatLanes x {}, fc {};
                for (int lane = 0; lane < kyv::laneCount; ++lane)
                {
                    const Case& c = cases[set * kyv::laneCount + static_cast<std::size_t>(lane)];
                    x[lane] = c.amplitude * kyv::xorshift32(state);
                    fc[lane] = c.fc;
                }
                const kyv::FloatLanes y = lanes[set].tick(type, x, kyv::StateVariableLanes::coef(fc, rate, kyv::laneCount));
                for (int lane = 0; lane < kyv::laneCount; ++lane)
                {
                    const std::size_t k = set * kyv::laneCount + static_cast<std::size_t>(lane);
                    // This call advances s1[k] and s2[k], so it must run exactly once per lane and
                    // sample, before the states are compared.
                    const float expected =
                        kyv::svfTick(s1[k], s2[k], type, x[lane], fc[lane], rate, cases[k].damping, cases[k].driveGain);
                    // Comparing bits lets equal NaNs match, which a float comparison would reject,
                    // and tells -0 from +0, which it would not.
                    ASSERT_EQ(std::bit_cast<uint32_t>(y[lane]), std::bit_cast<uint32_t>(expected))
                        << cases[k].name << " type " << type << " sample " << sample;
                    // Checking the states as well catches a drift in the sample where it starts,
                    // even if the output does not show it yet.
                    ASSERT_EQ(std::bit_cast<uint32_t>(lanes[set].s1[lane]), std::bit_cast<uint32_t>(s1[k]))
                        << cases[k].name << " type " << type << " sample " << sample;
                    ASSERT_EQ(std::bit_cast<uint32_t>(lanes[set].s2[lane]), std::bit_cast<uint32_t>(s2[k]))
                        << cases[k].name << " type " << type << " sample " << sample;
                }
            }
    }
}

} // namespace
