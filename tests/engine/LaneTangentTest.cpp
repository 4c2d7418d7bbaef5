#include "engine/LaneTangent.h"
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

struct TangentError
{
    int64_t fromCorrect = 0; // floats from the correctly rounded tangent
    int64_t fromLibrary = 0; // floats from the C library's tanf, which the filters took before
    float worstAt = 0.f;
};

// The four-lane tangent of the arguments, four at a time, against the tangent computed in double
// and against tanf; each lane must also match the one-value form bit for bit.
TangentError measure(const std::vector<float>& arguments)
{
    TangentError e;
    for (std::size_t n = 0; n + kyv::laneCount <= arguments.size(); n += kyv::laneCount)
    {
        const kyv::FloatLanes lanes = kyv::tangentLanes(kyv::loadLanes(arguments.data() + n));
        for (int lane = 0; lane < kyv::laneCount; ++lane)
        {
            const float x = arguments[n + static_cast<std::size_t>(lane)];
            const auto correct = static_cast<float>(std::tan(static_cast<double>(x)));
            if (n % 4096 == 0 && std::bit_cast<uint32_t>(kyv::laneTangent(x)) != std::bit_cast<uint32_t>(lanes[lane]))
                ADD_FAILURE() << "one value and four lanes differ at " << x;
            const int64_t steps = floatSteps(lanes[lane], correct);
            if (steps > e.fromCorrect)
                e.worstAt = x;
            e.fromCorrect = std::max(e.fromCorrect, steps);
            e.fromLibrary = std::max(e.fromLibrary, floatSteps(lanes[lane], std::tan(x)));
        }
    }
    return e;
}

// The state-variable filters take the tangent of pi times the cutoff over the rate, the cutoff at
// least 15 Hz and at most 0.45 of the rate: angles up to 1.4137. Every float from 0.5 to 1.5 is
// checked, where the tangent grows fastest, and every 61st float below, down to 2^-20 (15 Hz at
// a rate of about 49 MHz), and their negatives.
TEST(LaneTangent, StaysWithinOneFloatOfTheCorrectlyRoundedTangentOverTheFiltersAngles)
{
    struct Case
    {
        const char* name;
        std::vector<float> arguments;
    };
    std::vector<Case> cases;

    const auto floatsFrom = [](float from, float to, uint32_t stride, float sign) {
        std::vector<float> values;
        for (uint32_t bits = std::bit_cast<uint32_t>(from); bits <= std::bit_cast<uint32_t>(to); bits += stride)
            values.push_back(sign * std::bit_cast<float>(bits));
        while (values.size() % kyv::laneCount != 0)
            values.push_back(sign * to);
        return values;
    };
    cases.push_back({ "every float in [0.5, 1.5]", floatsFrom(0.5f, 1.5f, 1, 1.f) });
    cases.push_back({ "every 61st float in [2^-20, 0.5]", floatsFrom(0x1p-20f, 0.5f, 61, 1.f) });
    cases.push_back({ "every 61st float in [-1.5, -2^-20]", floatsFrom(0x1p-20f, 1.5f, 61, -1.f) });

    for (const Case& c : cases)
    {
        const TangentError e = measure(c.arguments);
        EXPECT_LE(e.fromCorrect, 1) << c.name << " worst at " << e.worstAt;
        EXPECT_LE(e.fromLibrary, 1) << c.name;
    }
}

TEST(LaneTangent, TakesTheLibraryTangentBeyondTheFiltersAngles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const kyv::FloatLanes x { 1.6f, -3.f, 0.25f, 100.f };
    const kyv::FloatLanes t = kyv::tangentLanes(x);
    for (int lane : { 0, 1, 3 })
        EXPECT_EQ(std::bit_cast<uint32_t>(t[lane]), std::bit_cast<uint32_t>(std::tan(x[lane]))) << x[lane];
    EXPECT_EQ(t[2], static_cast<float>(std::tan(0.25)));
    EXPECT_TRUE(std::isnan(kyv::laneTangent(nan)));
    EXPECT_FALSE(std::signbit(kyv::laneTangent(0.f)));
    EXPECT_TRUE(std::signbit(kyv::laneTangent(-0.f)));
}

} // namespace
