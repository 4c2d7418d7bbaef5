#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace kyv
{

// Four floats processed side by side. Every lane runs exactly the single-precision arithmetic a
// lone value would (no fused or reordered operations), so lanes change speed, never results.
using FloatLanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));
inline constexpr int laneCount = 4;

inline FloatLanes splat(float value) noexcept
{
    return FloatLanes { value, value, value, value };
}

// z < low ? low : z on every lane; a NaN lane stays NaN, as in the scalar form.
inline FloatLanes raiseTo(FloatLanes z, FloatLanes low) noexcept
{
#if defined(__SSE2__)
    return _mm_max_ps(low, z); // low > z ? low : z
#else
    return z < low ? low : z;
#endif
}

// high < z ? high : z on every lane; a NaN lane stays NaN, as in the scalar form.
inline FloatLanes lowerTo(FloatLanes z, FloatLanes high) noexcept
{
#if defined(__SSE2__)
    return _mm_min_ps(high, z); // high < z ? high : z
#else
    return high < z ? high : z;
#endif
}

// softSat on every lane: clamped to [-3, 3] (NaN passes as in the scalar form), then
// z(27 + z^2) / (27 + 9 z^2).
inline FloatLanes softSatLanes(FloatLanes z) noexcept
{
    z = lowerTo(raiseTo(z, splat(-3.f)), splat(3.f));
    const FloatLanes z2 = z * z;
    return z * (27.f + z2) / (27.f + 9.f * z2);
}

// True when every lane of a holds the same bits as that lane of b.
inline bool sameBits(FloatLanes a, FloatLanes b) noexcept
{
    const IntLanes equal = std::bit_cast<IntLanes>(a) == std::bit_cast<IntLanes>(b);
    return equal[0] & equal[1] & equal[2] & equal[3];
}

// True when no lane of a lane mask is set.
inline bool noLane(IntLanes mask) noexcept
{
    return (mask[0] | mask[1] | mask[2] | mask[3]) == 0;
}

// Four consecutive floats from any address.
inline FloatLanes loadLanes(const float* source) noexcept
{
    FloatLanes lanes;
    std::memcpy(&lanes, source, sizeof(lanes));
    return lanes;
}

// Four floats into four consecutive places at any address.
inline void storeLanes(float* target, FloatLanes lanes) noexcept
{
    std::memcpy(target, &lanes, sizeof(lanes));
}

// n places set to value, four at a time and then the rest: a silent block's output, which a
// plain fill writes one float at a time.
inline void fillLanes(float* target, int n, float value) noexcept
{
    int i = 0;
    for (; i + laneCount <= n; i += laneCount)
        storeLanes(target + i, splat(value));
    for (; i < n; ++i)
        target[i] = value;
}

} // namespace kyv
