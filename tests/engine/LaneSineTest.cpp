#include "engine/LaneSine.h"
#include "support/FloatSteps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using testing_support::floatSteps;

struct SineError
{
    int64_t maxSteps = 0; // from the correctly rounded sine
    double maxUlps = 0.0; // from the exact sine, in units of the correctly rounded result
    float worstAt = 0.f;
};

// Runs the arguments through the four-lane sine, four at a time, and each through the one-value
// form, against the sine computed in double.
SineError measure(const std::vector<float>& arguments)
{
    SineError e;
    for (std::size_t n = 0; n + kyv::laneCount <= arguments.size(); n += kyv::laneCount)
    {
        const kyv::FloatLanes lanes = kyv::sineLanes(kyv::loadLanes(arguments.data() + n));
        for (int lane = 0; lane < kyv::laneCount; ++lane)
        {
            const float x = arguments[n + static_cast<std::size_t>(lane)];
            const double exact = std::sin(static_cast<double>(x));
            const auto correct = static_cast<float>(exact);
            EXPECT_EQ(std::bit_cast<uint32_t>(kyv::laneSine(x)), std::bit_cast<uint32_t>(lanes[lane])) << x;
            const int64_t steps = floatSteps(lanes[lane], correct);
            const float magnitude = std::fabs(correct);
            const double ulp = std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
            const double ulps = std::fabs(static_cast<double>(lanes[lane]) - exact) / ulp;
            if (steps > e.maxSteps || ulps > e.maxUlps)
                e.worstAt = x;
            e.maxSteps = std::max(e.maxSteps, steps);
            e.maxUlps = std::max(e.maxUlps, ulps);
        }
    }
    return e;
}

// The FM oscillators' sine must stay within one float of the correctly rounded sine everywhere
// they can reach: the carrier's 2 pi phase plus index times modulator, |x| up to about 70, and the
// feedback path's 2 pi phase plus feedback. Checked densely up to 128, float by float around
// every multiple of pi/2 there (where the reduction loses the most and the sine crosses zero or
// turns), and sparsely beyond, where the reduction hands over to the library.
TEST(LaneSine, StaysWithinOneFloatOfTheCorrectlyRoundedSine)
{
    constexpr int64_t maxStepsFromCorrectlyRounded = 1;
    // The polynomial and reduction add well under 2^-30 of relative error to the rounding.
    constexpr double maxUlpsFromExact = 0.501;

    struct Case
    {
        const char* name;
        std::vector<float> arguments;
    };
    std::vector<Case> cases;

    std::vector<float> dense;
    constexpr int denseSteps = 1 << 21;
    for (int n = -denseSteps; n < denseSteps; ++n)
        dense.push_back(static_cast<float>(n) * (128.f / static_cast<float>(denseSteps)));
    cases.push_back({ "evenly over [-128, 128]", dense });

    std::vector<float> nearTurns;
    for (int k = -81; k <= 81; ++k)
    {
        const auto centre = std::bit_cast<int32_t>(static_cast<float>(k * 1.5707963267948966));
        for (int32_t step = -4096; step < 4096; ++step)
            nearTurns.push_back(k == 0 ? static_cast<float>(step) * 1e-3f : std::bit_cast<float>(centre + step));
    }
    cases.push_back({ "float by float around multiples of pi/2", nearTurns });

    std::vector<float> small;
    for (float x = std::numeric_limits<float>::min(); x < 1e-2f; x *= 1.37f)
    {
        small.push_back(x);
        small.push_back(-x);
    }
    small.push_back(std::numeric_limits<float>::denorm_min());
    small.push_back(0.f);
    small.push_back(-0.f);
    while (small.size() % kyv::laneCount != 0)
        small.push_back(0.5f);
    cases.push_back({ "tiny and zero", small });

    std::vector<float> large;
    for (float x = 128.f; x < 3e38f; x *= 1.0137f)
    {
        large.push_back(x);
        large.push_back(-x);
    }
    while (large.size() % kyv::laneCount != 0)
        large.push_back(1e6f);
    cases.push_back({ "beyond 128, up to the largest floats", large });

    for (const Case& c : cases)
    {
        const SineError e = measure(c.arguments);
        EXPECT_LE(e.maxSteps, maxStepsFromCorrectlyRounded) << c.name << " worst at " << e.worstAt;
        EXPECT_LE(e.maxUlps, maxUlpsFromExact) << c.name << " worst at " << e.worstAt;
    }
}

TEST(LaneSine, KeepsTheSignOfZeroAndGivesNaNWhereTheSineHasNoValue)
{
    const kyv::FloatLanes zeros = kyv::sineLanes(kyv::FloatLanes { 0.f, -0.f, 0.f, -0.f });
    EXPECT_FALSE(std::signbit(zeros[0]));
    EXPECT_TRUE(std::signbit(zeros[1]));
    const float inf = std::numeric_limits<float>::infinity();
    const kyv::FloatLanes odd = kyv::sineLanes(kyv::FloatLanes { inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.f });
    EXPECT_TRUE(std::isnan(odd[0]));
    EXPECT_TRUE(std::isnan(odd[1]));
    EXPECT_TRUE(std::isnan(odd[2]));
    EXPECT_EQ(odd[3], static_cast<float>(std::sin(1.0)));
}

} // namespace
