#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kyv
{

// 2^x from the exponent bits and a cubic for the fraction: cheap enough for a per-sample cutoff.
// Callers clamp x to [-60, 60] first.
inline float fastExp2(float x) noexcept
{
    const float e = std::floor(x);
    const float f = x - e;
    const float pow2e = std::bit_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(e) + 127) << 23);
    return pow2e * (((0.0781794f * f + 0.2261674f) * f + 0.6951786f) * f + 1.f);
}

} // namespace kyv
