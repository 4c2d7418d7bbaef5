#pragma once

#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

// The state of one two-operator FM oscillator: carrier and modulator phases and the last two
// modulator outputs for feedback.
struct FmState
{
    float& phase;
    float& modPhase;
    float& fb1;
    float& fb2;
};

// One FM sample. The feedback is the mean of the last two modulator outputs, and it and the index
// are scaled down as the modulator approaches 0.3 cycles per sample so that high notes stay
// clean. Reports a carrier wrap (for hard sync) through wrapped and frac.
inline float fmTick(FmState s, float ratio, float feedback, float index, float inc, bool& wrapped,
                    float& frac) noexcept
{
    const float mInc = ratio * inc;
    const float mi = std::max(1e-6f, mInc);
    const float fb = 0.75f * feedback * std::min(0.015f / mi, 1.f) * (s.fb1 + s.fb2);
    const float mod = std::sin(twoPi * s.modPhase + fb);
    s.fb2 = s.fb1;
    s.fb1 = mod;

    const float c0 = s.phase;
    float c = c0 + inc;
    if (c >= 1.f)
        c -= 1.f;
    if (! (c >= 0.f && c < 1.f))
        c = std::isfinite(c) ? c - std::floor(c) : 0.f;
    s.phase = c;

    const float m = s.modPhase + mInc;
    s.modPhase = std::isfinite(m) ? m - std::floor(m) : 0.f;

    const float limitedIndex = std::min(std::max(0.3f / mi - 1.f, 0.f), index);
    const float out = std::sin(twoPi * c0 + limitedIndex * mod);

    if (c0 > c)
    {
        wrapped = true;
        frac = std::clamp(c / std::max(1e-6f, inc), 0.f, 0.999f);
    }
    return out;
}

} // namespace kyv
