#pragma once

#include "engine/SoftSat.h"

#include <cmath>

namespace kyv
{

// Gain-compensated soft saturation: small signals gain 1.2 x sqrt(g), a full-scale input
// settles at 1.2 / sqrt(g), with g = 6 x drive + 1. A drive of 0 or less passes the pair untouched.
class MultiDrive
{
public:
    void process(float& left, float& right, float drive) noexcept
    {
        if (!(drive > 0.f))
            return;
        // The gains depend on the drive alone: worked out again only when it changes.
        if (drive != gainsDrive)
        {
            gainsDrive = drive;
            gain = 6.f * drive + 1.f;
            makeup = 1.2f / std::sqrt(gain);
        }
        left = softSat(gain * left) * makeup;
        right = softSat(gain * right) * makeup;
    }

private:
    float gainsDrive = 0.f; // the drive gain and makeup belong to; 0 is never used
    float gain = 1.f;
    float makeup = 1.2f;
};

} // namespace kyv
