#pragma once

#include "engine/FloatLanes.h"
#include "engine/LaneTangent.h"
#include "engine/MathConstants.h"
#include "engine/SoftSat.h"
#include "engine/VoiceFilterTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kyv
{

// The filter's step from its saturated input w and its coefficient g, for one filter (float) or
// four side by side (FloatLanes): the same single-precision operations in the same order.
template <typename Value>
Value svfStep(Value& s1, Value& s2, int32_t type, Value w, Value g, Value damping) noexcept
{
    const Value h = 1.f / (1.f + g * (g + damping));
    const Value band = h * s1 + g * h * (w - s2);
    const Value low = s2 + g * h * s1 + g * g * h * (w - s2);
    s1 = 2.f * band - s1;
    s2 = 2.f * low - s2;
    if (type == ftype::svfLowPass)
        return low;
    if (type == ftype::svfHighPass)
        return w - damping * band - low;
    return band;
}

// One sample of the trapezoidal state-variable filter. damping is 2 - 1.95 r; type 3 low-pass,
// 4 high-pass, anything else band-pass. The input saturator is scaled back by the drive gain, the
// output is not compensated.
inline float svfTick(float& s1, float& s2, int32_t type, float x, float fc, float rate, float damping,
                     float driveGain) noexcept
{
    const float g = laneTangent(pi * std::max(fc, 15.f) / rate);
    const float w = 1.5f * softSat(driveGain * x) / driveGain;
    return svfStep(s1, s2, type, w, g, damping);
}

// Four state-variable filters side by side, four voices to a set of lanes: their memories and
// their settings for the block. Every lane computes exactly the single-precision steps of
// svfTick alone, the tangent four lanes at a time.
struct StateVariableLanes
{
    FloatLanes s1 {};
    FloatLanes s2 {};
    FloatLanes damping = splat(2.f);
    FloatLanes driveGain = splat(1.f); // 1 in unused lanes, so that they never divide by 0

    // The prewarped coefficient tan(pi max(fc, 15) / rate) of the first `lanes` lanes (the
    // others hold 0).
    static FloatLanes coef(FloatLanes fc, float rate, int lanes) noexcept
    {
        const FloatLanes angle = pi * raiseTo(fc, splat(15.f)) / rate;
        const FloatLanes tangent = tangentLanes(angle);
        const IntLanes used = IntLanes { 0, 1, 2, 3 } < lanes;
        return used ? tangent : splat(0.f);
    }

    // One sample on every lane: x the filter inputs, g the coefficients from coef.
    FloatLanes tick(int32_t type, FloatLanes x, FloatLanes g) noexcept
    {
        const FloatLanes w = 1.5f * softSatLanes(driveGain * x) / driveGain;
        return svfStep(s1, s2, type, w, g, damping);
    }
};

} // namespace kyv
