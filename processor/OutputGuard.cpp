#include "processor/OutputGuard.h"

#include "engine/FloatLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orx
{
namespace
{
// A float's bits without the sign order as its magnitude does, as integers; from infinity's bits
// up they are infinity or not a number.
constexpr int32_t magnitudeMask = 0x7fffffff;
constexpr int32_t firstNonFinite = 0x7f800000;

// The largest magnitude among the samples, as its bits: four lanes at a time, then the rest.
int32_t largestMagnitudeBits(const float* samples, int n) noexcept
{
    kyv::IntLanes largest {};
    int i = 0;
    for (; i + kyv::laneCount <= n; i += kyv::laneCount)
    {
        kyv::IntLanes bits;
        std::memcpy(&bits, samples + i, sizeof(bits));
        bits &= magnitudeMask;
        largest = bits > largest ? bits : largest;
    }
    int32_t result = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    for (; i < n; ++i)
        result = std::max(result, std::bit_cast<int32_t>(samples[i]) & magnitudeMask);
    return result;
}
} // namespace

float silenceNonFiniteAndPeak(float* samples, int n) noexcept
{
    int32_t largest = largestMagnitudeBits(samples, n);
    if (largest >= firstNonFinite)
    {
        for (int i = 0; i < n; ++i)
            samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.f;
        largest = largestMagnitudeBits(samples, n);
    }
    return std::bit_cast<float>(largest);
}

} // namespace orx
