/*
 * Checks the function that cleans a block of samples in place and returns its peak. Each block is
 * built with one unusual sample, and the expected block and peak are worked out by a plain loop
 * beside it. Results are compared bit by bit, because an ordinary comparison takes minus zero for
 * zero and never finds a NaN equal to itself.
 */
#include "processor/OutputGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// Blocks of several lengths (whole sets of four lanes and a rest), each with one odd sample at a
// few places: it is silenced when it is not finite and counts for the peak when it is.
TEST(OutputGuard, SilencesWhatIsNotFiniteAndGivesTheLargestMagnitudeLeft)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Odd
    {
        const char* what;
        float value;
        // True for finite values, which must come through with their bits unchanged, including the
        // denormal and the sign of minus zero.
        bool kept;
    };
    const Odd odds[] = {
        { "not a number", nan, false },
        { "a negative not-a-number", -nan, false },
        { "infinity", inf, false },
        { "minus infinity", -inf, false },
        { "the largest float, negative", -std::numeric_limits<float>::max(), true },
        { "a loud sample", 3.5f, true },
        { "a denormal", std::numeric_limits<float>::denorm_min(), true },
        { "minus zero", -0.f, true },
    };
    // 4 and 16 are whole sets of four, 1 and 3 are less than one set, and 7 and 517 leave 3 and 1
    // samples over.
    for (const int n : { 1, 3, 4, 7, 16, 517 })
        for (const auto& odd : odds)
            for (const int at : { 0, n / 2, n - 1 })
            {
                std::vector<float> block(static_cast<size_t>(n));
                // The wave stays within 0.35 in magnitude, so 3.5 and the largest float set the
                // peak, while the denormal and minus zero leave it to the wave wherever that is
                // larger.
                for (int i = 0; i < n; ++i)
                    block[static_cast<size_t>(i)] = 0.25f * std::sin(0.3f * static_cast<float>(i)) - 0.1f;
                block[static_cast<size_t>(at)] = odd.value;
                auto expected = block;
                if (!odd.kept)
                    expected[static_cast<size_t>(at)] = 0.f;
                float expectedPeak = 0.f;
                // Taken after the odd sample was zeroed, so an infinity does not count as the
                // peak.
                for (const float v : expected)
                    expectedPeak = std::max(expectedPeak, std::abs(v));

                const float peak = orx::silenceNonFiniteAndPeak(block.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(block[static_cast<size_t>(i)]),
                              std::bit_cast<uint32_t>(expected[static_cast<size_t>(i)]))
                        << odd.what << ", " << n << " samples, at " << at << ", sample " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(peak), std::bit_cast<uint32_t>(expectedPeak))
                    << odd.what << ", " << n << " samples, at " << at;
            }
}

TEST(OutputGuard, AnEmptyOrSilentBlockPeaksAtZero)
{
    std::vector<float> silent(512, 0.f);
    EXPECT_EQ(std::bit_cast<uint32_t>(orx::silenceNonFiniteAndPeak(silent.data(), 512)), 0u);
    // With a length of 0 the peak is still plus zero, whose bits are all clear; minus zero would
    // fail here.
    EXPECT_EQ(std::bit_cast<uint32_t>(orx::silenceNonFiniteAndPeak(silent.data(), 0)), 0u);
}

} // namespace
