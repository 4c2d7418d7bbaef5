#pragma once

#include <bit>
#include <cstdint>

namespace kyv
{

// 2^x from the exponent bits and a cubic for the fraction: cheap enough for a per-sample cutoff.
// Callers clamp x to [-60, 60] first.
inline float fastExp2(float x) noexcept
{
    // floor by truncation, stepping down where truncation went up: exact for these exponents and
    // cheaper than the library floor on a plain x86-64 target.
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    const float e = truncated > x ? truncated - 1.f : truncated;
    const float f = x - e;
    const float pow2e = std::bit_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(e) + 127) << 23);
    return pow2e * (((0.0781794f * f + 0.2261674f) * f + 0.6951786f) * f + 1.f);
}

} // namespace kyv
