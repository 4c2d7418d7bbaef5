#include "engine/Decimator.h"

#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kyv
{

namespace
{

// Eight floats processed side by side: one instruction with AVX, two four-lane ones without.
using EightLanes = float __attribute__((vector_size(32)));

// The sixteen outputs of a call, eight side by side, each summed in tap order: output j reads
// mix sample 2j + t of the history, which is even[j + s] for tap 2s and odd[j + s] for tap
// 2s + 1. Both sets' sums run at once, so that their chains of additions overlap. Compiled for
// processors with AVX2 as well, chosen when the program loads; without fused multiply-adds both
// forms compute the same sums.
__attribute__((target_clones("avx2", "default"))) std::array<float, Decimator::maxOutputs>
sumOutputs(const float* even, const float* odd, const float* taps) noexcept
{
    constexpr std::size_t evenTaps = (Decimator::tapCount + 1) / 2;
    constexpr std::size_t sets = Decimator::maxOutputs / 8;
    std::array<EightLanes, sets> sums {};
    // Eight consecutive history values from any address, added times a tap to a set's sums.
    // (Written out, as a function returning eight lanes would be called differently by the
    // two builds.)
    EightLanes values;
    for (std::size_t s = 0; s < evenTaps; ++s)
    {
        for (std::size_t set = 0; set < sets; ++set)
        {
            std::memcpy(&values, even + 8 * set + s, sizeof(values));
            sums[set] += taps[2 * s] * values;
        }
        if (2 * s + 1 == Decimator::tapCount)
            break;
        for (std::size_t set = 0; set < sets; ++set)
        {
            std::memcpy(&values, odd + 8 * set + s, sizeof(values));
            sums[set] += taps[2 * s + 1] * values;
        }
    }
    std::array<float, Decimator::maxOutputs> outputs;
    std::memcpy(outputs.data(), sums.data(), sizeof(outputs));
    return outputs;
}

} // namespace

Decimator::Decimator() noexcept
{
    constexpr int centre = static_cast<int>(tapCount) / 2;
    float sum = 0.f;
    for (int n = 0; n < static_cast<int>(tapCount); ++n)
    {
        const float x = static_cast<float>(n - centre);
        // 1.35088491 is 0.43 pi in single precision.
        const float sinc = n == centre ? 0.43f : std::sin(1.35088491f * x) / (x * pi);
        const float fn = static_cast<float>(n);
        const float window = 0.42f - 0.5f * std::cos(twoPi * fn / 126.f) + 0.08f * std::cos(12.566371f * fn / 126.f);
        tapValues[static_cast<std::size_t>(n)] = window * sinc;
        sum += tapValues[static_cast<std::size_t>(n)];
    }
    for (float& tap : tapValues)
        tap /= sum;
}

void Decimator::process(const float* mix, std::size_t outputs, float* out) noexcept
{
    outputs = outputs < maxOutputs ? outputs : maxOutputs;

    // The history holds 125 samples, so mix sample 2q lands at odd[62 + q] and 2q + 1 at even[63 + q].
    for (std::size_t q = 0; q < outputs; ++q)
    {
        odd[oddHistory + q] = mix[2 * q];
        even[evenHistory + q] = mix[2 * q + 1];
    }

    const std::size_t samples = 2 * outputs;
    std::size_t trailingZeros = 0;
    while (trailingZeros < samples && mix[samples - 1 - trailingZeros] == 0.f)
        ++trailingZeros;
    const bool silent = trailingZeros == samples && zeroRun == evenHistory + oddHistory;
    zeroRun = trailingZeros == samples ? std::min(zeroRun + samples, evenHistory + oddHistory) : trailingZeros;
    if (silent)
    {
        // The history is all zeros already and stays so: nothing to shift either.
        std::fill(out, out + outputs, 0.f);
        return;
    }

    static_assert(std::tuple_size_v<decltype(even)> >= maxOutputs + evenHistory);
    const std::array<float, maxOutputs> sums = sumOutputs(even.data(), odd.data(), tapValues.data());
    std::copy(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(outputs), out);

    std::memmove(even.data(), even.data() + outputs, evenHistory * sizeof(float));
    std::memmove(odd.data(), odd.data() + outputs, oddHistory * sizeof(float));
}

} // namespace kyv
