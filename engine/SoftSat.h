#pragma once

#include <algorithm>

namespace kyv
{

// Rational tanh-like saturator: z clamped to [-3, 3], then z(27 + z^2) / (27 + 9 z^2),
// which reaches exactly +-1 at +-3.
inline float softSat(float z) noexcept
{
    z = std::clamp(z, -3.f, 3.f);
    const float z2 = z * z;
    return z * (27.f + z2) / (27.f + 9.f * z2);
}

} // namespace kyv
