#pragma once

#include <cmath>

namespace kyv
{

namespace output
{

constexpr float clipKnee = 0.7f;  // below this the soft clip is a straight line
constexpr float clipRange = 0.277f; // the curve tends to knee + range, 0.977

// Soft clip: unity up to 0.7, then 0.7 + 0.277 t / (t + 1) with t = (|x| - 0.7) / 0.277, joining
// with slope 1. Inputs so large that t overflows give the limit itself rather than inf / inf.
inline float softClip(float x) noexcept
{
    const float a = std::fabs(x);
    if (!(a > clipKnee))
        return x;
    const float t = (a - clipKnee) / clipRange;
    const float y = std::isinf(t) ? clipKnee + clipRange : clipKnee + clipRange * t / (t + 1.f);
    return std::copysign(y, x);
}

// Volume, then the non-finite guard, then the soft clip. Returns true when the pair came out
// finite; false when it was not and has been replaced by silence.
inline bool finish(float& left, float& right, float volume) noexcept
{
    left *= volume;
    right *= volume;
    if (!std::isfinite(left + right))
    {
        left = right = 0.f;
        return false;
    }
    left = softClip(left);
    right = softClip(right);
    return true;
}

} // namespace output

} // namespace kyv
