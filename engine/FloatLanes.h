#pragma once

#include <cstdint>
#include <cstring>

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

// Four consecutive floats from any address.
inline FloatLanes loadLanes(const float* source) noexcept
{
    FloatLanes lanes;
    std::memcpy(&lanes, source, sizeof(lanes));
    return lanes;
}

} // namespace kyv
