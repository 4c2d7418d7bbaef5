#pragma once

#include "engine/MathConstants.h"
#include "engine/SoftSat.h"
#include "engine/VoiceFilterTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kyv
{

// One sample of the trapezoidal state-variable filter. damping is 2 - 1.95 r; type 3 low-pass,
// 4 high-pass, anything else band-pass. The input saturator is scaled back by the drive gain, the
// output is not compensated.
inline float svfTick(float& s1, float& s2, int32_t type, float x, float fc, float rate, float damping,
                     float driveGain) noexcept
{
    const float g = std::tan(pi * std::max(fc, 15.f) / rate);
    const float h = 1.f / (1.f + g * (g + damping));
    const float w = 1.5f * softSat(driveGain * x) / driveGain;
    const float band = h * s1 + g * h * (w - s2);
    const float low = s2 + g * h * s1 + g * g * h * (w - s2);
    s1 = 2.f * band - s1;
    s2 = 2.f * low - s2;
    if (type == ftype::svfLowPass)
        return low;
    if (type == ftype::svfHighPass)
        return w - damping * band - low;
    return band;
}

} // namespace kyv
