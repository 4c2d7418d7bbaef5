#include "engine/BlepTable.h"
#include "support/ReadAfterExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// The table is summed in double and stored as float: reference values computed independently
// in double agree to float rounding.
constexpr double floatRounding = 1e-7;

TEST(BlepTable, HoldsTheResidualOfAWindowedSincStep)
{
    const kyv::BlepTable& table = kyv::blepTable();
    ASSERT_EQ(table.data.size(), 65538u);

    struct Case
    {
        int point;
        double value;
    };
    const Case cases[] = {
        { 0, 0.0 }, // the window closes at -16 samples
        { 2048, 1.2297654490363924e-05 },
        { 16384, 0.0024537681929246154 },
        { 30720, -0.06500209996895769 },
        { 32766, 0.49941405505795705 },
        { 32767, 0.49980468498614267 },  // last point before the step: just below +0.5
        { 32768, -0.4998046849861526 },  // the step point: just above -0.5
        { 32769, -0.499414055057967 },
        { 34816, 0.06509202348093268 },
        { 36864, -0.006368441665158042 },
        { 49152, -0.0024474858589521586 },
        { 63488, -1.2297654504278555e-05 },
        { 65536, 0.0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(table.data[c.point], c.value, floatRounding) << "point " << c.point;

    EXPECT_LT(table.data[32767], 0.5f);
    EXPECT_GT(table.data[32768], -0.5f);
    EXPECT_LT(std::fabs(table.data[65536]), 1e-13f);
    EXPECT_EQ(table.data[65537], 0.f);

    // Nearly odd-symmetric about the jump between points 32767 and 32768.
    for (int k = 0; k < 32768; k += 7)
        EXPECT_NEAR(table.data[32768 + k], -table.data[32767 - k], 2 * floatRounding) << "offset " << k;
}

TEST(BlepTable, LookupInterpolatesWithoutReachingAcrossTheStep)
{
    const kyv::BlepTable& table = kyv::blepTable();
    const auto& d = table.data;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        float tau;
        float expected;
    };
    const Case cases[] = {
        { "first point", -16.f, d[0] },
        { "a whole sample before", -1.f, d[30720] },
        { "a whole sample after", 1.f, d[34816] },
        { "at the step", 0.f, d[32768] },
        { "half-way between two points", 1.f + 0.5f / 2048.f, d[34816] + 0.5f * (d[34817] - d[34816]) },
        { "just before the step continues the left slope", -0.5f / 2048.f, d[32767] + 0.5f * (d[32767] - d[32766]) },
        { "last interpolated point", 16.f - 1.f / 2048.f, d[65535] },
        { "16 samples after", 16.f, 0.f },
        { "beyond the end", 20.f, 0.f },
        { "beyond the start", -17.f, 0.f },
        { "not a number", nan, 0.f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(table.lookup(c.tau), c.expected) << c.what;

    // Approaching the step from the left never reaches the far side of the jump.
    for (float tau = -4.f / 2048.f; tau < 0.f; tau += 0.25f / 2048.f)
        EXPECT_GT(table.lookup(tau), 0.49f) << tau;
}

TEST(BlepTable, AddBlepSpreadsOneStepOverThe32SlotsAroundTheWriteIndex)
{
    const kyv::BlepTable& table = kyv::blepTable();

    struct Case
    {
        uint32_t index;
        float x;
        float amp;
    };
    const Case cases[] = {
        { 0u, 0.f, 1.f },
        { 37u, 0.25f, -2.f },
        { 0xfffffff8u, 0.75f, 0.5f }, // the write counter about to wrap
    };
    for (const Case& c : cases)
    {
        kyv::BlepRing corr {};
        corr.fill(0.125f);
        kyv::addBlep(corr, c.index, c.x, c.amp);

        for (int i = -16; i < 16; ++i)
        {
            const float expected = 0.125f + c.amp * table.lookup(static_cast<float>(i) + c.x);
            EXPECT_FLOAT_EQ(corr[(c.index + static_cast<uint32_t>(i)) % 64u], expected) << "tap " << i;
        }
        for (int i = 16; i < 48; ++i)
            EXPECT_EQ(corr[(c.index + static_cast<uint32_t>(i)) % 64u], 0.125f) << "untouched slot " << i;
    }
}

// A host may end its process while its audio thread still plays: the table stays readable after
// the exit handlers ran.
TEST(BlepTable, StaysReadableAfterTheExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where the table is not built yet
    EXPECT_EXIT(testing_support::exitAndReadAgain(+[] { return kyv::blepTable().lookup(0.25f); }),
                testing::ExitedWithCode(0), "");
}

} // namespace
