#include "engine/Decimator.h"

#include "engine/FloatLanes.h"
#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kyv
{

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

    // Four outputs side by side, each summed in tap order: output j reads mix sample 2j + t of
    // the history, which is even[j + s] for tap 2s and odd[j + s] for tap 2s + 1. All sixteen
    // outputs' sums run at once, so that four chains of additions overlap; those past `outputs`
    // read stale history and are dropped.
    constexpr std::size_t sets = maxOutputs / laneCount;
    static_assert(std::tuple_size_v<decltype(even)> >= maxOutputs + evenHistory);
    std::array<FloatLanes, sets> sums {};
    for (std::size_t s = 0; s < evenHistory; ++s)
    {
#pragma GCC unroll 4
        for (std::size_t set = 0; set < sets; ++set)
            sums[set] += tapValues[2 * s] * loadLanes(even.data() + laneCount * set + s);
#pragma GCC unroll 4
        for (std::size_t set = 0; set < sets; ++set)
            sums[set] += tapValues[2 * s + 1] * loadLanes(odd.data() + laneCount * set + s);
    }
#pragma GCC unroll 4
    for (std::size_t set = 0; set < sets; ++set)
        sums[set] += tapValues[2 * evenHistory] * loadLanes(even.data() + laneCount * set + evenHistory);
    for (std::size_t j = 0; j < outputs; ++j)
        out[j] = sums[j / laneCount][j % laneCount];

    std::memmove(even.data(), even.data() + outputs, evenHistory * sizeof(float));
    std::memmove(odd.data(), odd.data() + outputs, oddHistory * sizeof(float));
}

} // namespace kyv
