#pragma once

#include "engine/SoftSat.h"

#include <cmath>

namespace kyv
{

// Gain-compensated soft saturation: small signals gain 1.2 x sqrt(g), a full-scale input
// settles at 1.2 / sqrt(g), with g = 6 x drive + 1. A drive of 0 or less passes the pair untouched.
inline void multiDrive(float& left, float& right, float drive) noexcept
{
    if (!(drive > 0.f))
        return;
    const float g = 6.f * drive + 1.f;
    const float makeup = 1.2f / std::sqrt(g);
    left = softSat(g * left) * makeup;
    right = softSat(g * right) * makeup;
}

} // namespace kyv
