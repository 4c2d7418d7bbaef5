#include "engine/Decimator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Feeds mix samples in calls of the given output counts and collects the outputs.
std::vector<float> run(kyv::Decimator& decimator, const std::vector<float>& mix, std::size_t perCall)
{
    std::vector<float> out(mix.size() / 2);
    for (std::size_t done = 0; done < out.size(); done += perCall)
    {
        const std::size_t outputs = std::min(perCall, out.size() - done);
        decimator.process(mix.data() + 2 * done, outputs, out.data() + done);
    }
    return out;
}

TEST(Decimator, TapsAreASymmetricUnityGainLowPass)
{
    kyv::Decimator decimator;
    const auto& taps = decimator.taps();
    // Summing 127 float taps rounds.
    constexpr double sumRounding = 1e-6;
    // Mirrored taps come from cosines of mirrored float arguments.
    constexpr float mirrorRounding = 1e-7f;
    double sum = 0.0;
    for (float tap : taps)
        sum += tap;
    EXPECT_NEAR(sum, 1.0, sumRounding);
    for (std::size_t n = 0; n < 63; ++n)
    {
        EXPECT_NEAR(taps[n], taps[126 - n], mirrorRounding) << n;
        EXPECT_LT(taps[n], taps[63]) << n;
    }
    EXPECT_NEAR(taps[0], 0.f, 1e-9f); // the window closes at both ends
}

TEST(Decimator, ImpulseLeavesAfter63OversampledSamples)
{
    // An impulse in mix sample 2j shows h(65), h(63), h(61) at outputs j + 30, 31, 32; one in
    // mix sample 2j + 1 shows h(64) and h(62) at outputs j + 31 and 32. Calls of any size agree.
    struct Case
    {
        std::size_t impulseAt; // mix sample
        std::size_t perCall;   // outputs per call
    };
    const Case cases[] = { { 10, 16 }, { 10, 3 }, { 11, 16 }, { 11, 5 }, { 41, 1 }, { 64, 16 } };
    for (const Case& c : cases)
    {
        kyv::Decimator decimator;
        const auto& h = decimator.taps();
        std::vector<float> mix(200, 0.f);
        mix[c.impulseAt] = 1.f;
        const std::vector<float> out = run(decimator, mix, c.perCall);
        const std::size_t j = c.impulseAt / 2;
        if (c.impulseAt % 2 == 0)
        {
            EXPECT_EQ(out[j + 30], h[65]) << c.impulseAt;
            EXPECT_EQ(out[j + 31], h[63]) << c.impulseAt;
            EXPECT_EQ(out[j + 32], h[61]) << c.impulseAt;
        }
        else
        {
            EXPECT_EQ(out[j + 31], h[64]) << c.impulseAt;
            EXPECT_EQ(out[j + 32], h[62]) << c.impulseAt;
        }
        // Nothing before the impulse arrives, nothing once it has passed the 127 taps.
        for (std::size_t k = 0; k < j; ++k)
            EXPECT_EQ(out[k], 0.f) << k;
        for (std::size_t k = j + 64; k < out.size(); ++k)
            EXPECT_EQ(out[k], 0.f) << k;
    }
}

TEST(Decimator, ConstantInputComesOutAtItsLevel)
{
    kyv::Decimator decimator;
    const std::vector<float> mix(400, 0.25f);
    const std::vector<float> out = run(decimator, mix, 16);
    // The taps sum to 1 within float rounding.
    constexpr float sumRounding = 1e-6f;
    for (std::size_t k = 63; k < out.size(); ++k)
        EXPECT_NEAR(out[k], 0.25f, sumRounding) << k;
    EXPECT_LT(out[10], 0.25f); // still filling
}

TEST(Decimator, ToneAboveTheOutputNyquistIsSuppressed)
{
    // At 96 kHz oversampled: 30 kHz would fold to 18 kHz at 48 kHz; 10 kHz passes.
    auto level = [](double hz) {
        kyv::Decimator decimator;
        std::vector<float> mix(8192);
        for (std::size_t n = 0; n < mix.size(); ++n)
            mix[n] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(n) / 96000.0));
        const std::vector<float> out = run(decimator, mix, 16);
        double sum = 0.0;
        for (std::size_t k = 200; k < out.size(); ++k)
            sum += static_cast<double>(out[k]) * out[k];
        return std::sqrt(sum / static_cast<double>(out.size() - 200));
    };
    EXPECT_NEAR(level(10000.0), std::sqrt(0.5), 0.01);
    EXPECT_LT(level(30000.0), 1e-3 * std::sqrt(0.5));
}

TEST(Decimator, OutputsAreTheTapSumsThroughSilenceAndSignedZeros)
{
    // Silent stretches shorter and longer than the taps, of +0 and -0, around sounds that cancel
    // exactly: every output is bit for bit the sum in tap order, starting at +0, of the 127
    // samples it covers (so silence gives +0, never -0), whatever the call sizes.
    std::vector<float> mix(1200, 0.f);
    for (std::size_t n = 300; n < 340; ++n)
        mix[n] = (n % 2 == 0 ? 1.f : -1.f) * 0.125f;
    mix[341] = -0.f;
    for (std::size_t n = 400; n < 1000; ++n)
        mix[n] = n % 3 == 0 ? -0.f : 0.f;
    mix[700] = 1e-30f;
    mix[1100] = -0.5f;
    mix[1101] = 0.5f;
    for (std::size_t perCall : { std::size_t { 16 }, std::size_t { 1 }, std::size_t { 7 } })
    {
        kyv::Decimator decimator;
        const auto& h = decimator.taps();
        const std::vector<float> out = run(decimator, mix, perCall);
        for (std::size_t j = 0; j < out.size(); ++j)
        {
            float sum = 0.f;
            for (std::size_t t = 0; t < kyv::Decimator::tapCount; ++t)
            {
                const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(2 * j + 1 + t) - 126;
                sum += h[t] * (n < 0 ? 0.f : mix[static_cast<std::size_t>(n)]);
            }
            ASSERT_EQ(std::bit_cast<uint32_t>(out[j]), std::bit_cast<uint32_t>(sum)) << perCall << " " << j;
        }
    }
}

} // namespace
