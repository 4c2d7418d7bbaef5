#pragma once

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

// Four consecutive floats from any address.
inline FloatLanes loadLanes(const float* source) noexcept
{
    FloatLanes lanes;
    std::memcpy(&lanes, source, sizeof(lanes));
    return lanes;
}

} // namespace kyv
