#pragma once

#include "engine/FloatLanes.h"
#include "engine/LaneSine.h"
#include "engine/MathConstants.h"

namespace kyv
{

// std::floor on every lane, exact for every finite value (infinite and NaN lanes give garbage
// that callers mask away).
inline FloatLanes floorLanes(FloatLanes x) noexcept
{
    constexpr float integral = 0x1p23f; // from here on every float is an integer
    IntLanes xBits;
    __builtin_memcpy(&xBits, &x, sizeof(x));
    // Truncation keeps the sign, so -0.5 truncates to -0 and then steps down to -1 as in floor.
    const FloatLanes truncated = __builtin_convertvector(__builtin_convertvector(x, IntLanes), FloatLanes);
    IntLanes truncatedBits;
    __builtin_memcpy(&truncatedBits, &truncated, sizeof(truncated));
    truncatedBits |= xBits & static_cast<int32_t>(0x80000000u);
    FloatLanes signedTruncated;
    __builtin_memcpy(&signedTruncated, &truncatedBits, sizeof(truncatedBits));
    const FloatLanes small = signedTruncated > x ? signedTruncated - 1.f : signedTruncated;
    const IntLanes isSmall = (x < integral) & (x > -integral);
    return isSmall ? small : x;
}

// Lanes whose value is finite.
inline IntLanes finiteLanes(FloatLanes x) noexcept
{
    constexpr float largest = 0x1.fffffep127f;
    return (x <= largest) & (x >= -largest);
}

// Four two-operator FM oscillators side by side: carrier and modulator phases and the last two
// modulator outputs for feedback. Every lane computes exactly the single-precision steps of one
// oscillator running alone; the lanes only share the sine calls.
struct FmLanes
{
    FloatLanes phase {};
    FloatLanes modPhase {};
    FloatLanes fb1 {};
    FloatLanes fb2 {};

    // The feedback scale and the index limit of the modulator increment limitsInc: they change
    // only with it, and without cross modulation it holds for a whole block.
    FloatLanes limitsInc {};
    FloatLanes feedbackScale {};
    FloatLanes indexLimit {};
    bool limitsSet = false;

    // One sample on every lane. The feedback is the mean of the last two modulator outputs, and
    // it and the index are scaled down as the modulator approaches 0.3 cycles per sample so that
    // high notes stay clean. Reports carrier wraps (for hard sync) through wrapped (all bits set
    // on a wrapping lane) and frac, meaningful on the wrapping lanes only.
    FloatLanes tick(FloatLanes ratio, FloatLanes feedback, FloatLanes index, FloatLanes inc, IntLanes& wrapped,
                    FloatLanes& frac) noexcept
    {
        const FloatLanes mInc = ratio * inc;
        const FloatLanes mod = modulator(mInc, feedback);
        return carrier(mInc, index, inc, mod, wrapped, frac);
    }

    // The steps of tick, for running several lane sets interleaved. The comparisons are written
    // as std::max, std::min and std::clamp evaluate them, so NaN lanes come out as they would
    // there.

    // The modulator's sample, from its phase before this sample and the feedback memory, which
    // it then takes in. mInc is the modulator's increment, ratio times the carrier's.
    FloatLanes modulator(FloatLanes mInc, FloatLanes feedback) noexcept
    {
        updateLimits(mInc);
        const FloatLanes fb = 0.75f * feedback * feedbackScale * (fb1 + fb2);
        const FloatLanes mod = sineLanes(twoPi * modPhase + fb);
        fb2 = fb1;
        fb1 = mod;
        return mod;
    }

    // Advances both phases and returns the carrier's sample, at its phase before the advance,
    // phase-modulated by mod.
    FloatLanes carrier(FloatLanes mInc, FloatLanes index, FloatLanes inc, FloatLanes mod, IntLanes& wrapped,
                       FloatLanes& frac) noexcept
    {
        const FloatLanes c0 = phase;
        FloatLanes c = c0 + inc;
        c = c >= 1.f ? c - 1.f : c;
        const IntLanes inRange = (c >= 0.f) & (c < 1.f);
        c = inRange ? c : (finiteLanes(c) ? c - floorLanes(c) : splat(0.f));
        phase = c;

        const FloatLanes m = modPhase + mInc;
        modPhase = finiteLanes(m) ? m - floorLanes(m) : splat(0.f);

        updateLimits(mInc);
        const FloatLanes limitedIndex = index < indexLimit ? index : indexLimit;
        const FloatLanes out = sineLanes(twoPi * c0 + limitedIndex * mod);

        // The time since a wrap is taken only in a sample where some lane wraps.
        wrapped = c0 > c;
        frac = splat(0.f);
        if (! noLane(wrapped))
        {
            const FloatLanes safeInc = 1e-6f < inc ? inc : splat(1e-6f);
            const FloatLanes f = c / safeInc;
            frac = f < 0.f ? splat(0.f) : (0.999f < f ? splat(0.999f) : f);
        }
        return out;
    }

private:
    void updateLimits(FloatLanes mInc) noexcept
    {
        if (limitsSet && sameBits(mInc, limitsInc))
            return;
        const FloatLanes fbScale = 0.015f / modulatorIncrementFloor(mInc);
        feedbackScale = 1.f < fbScale ? splat(1.f) : fbScale;
        const FloatLanes limit = 0.3f / modulatorIncrementFloor(mInc) - 1.f;
        indexLimit = limit < 0.f ? splat(0.f) : limit;
        limitsInc = mInc;
        limitsSet = true;
    }

    static FloatLanes modulatorIncrementFloor(FloatLanes mInc) noexcept
    {
        return 1e-6f < mInc ? mInc : splat(1e-6f);
    }
};

} // namespace kyv
