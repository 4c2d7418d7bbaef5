/*
 * Delays left and right by about 1.2 ms, swings the two delays against each other with a sine,
 * pans the middle of the pair with the same sine and blends the result in by the smoothed depth.
 * Smoothing and recording come before the early return, so they go on while the effect is off. For
 * a run of +0, silentClock copies depth and LFO, and endSilent takes the ticked copy back.
 */
#include "engine/Effects/Motion.h"

#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

Motion::Motion(float sr) : sampleRate(sr)
{
    const int32_t need = static_cast<int32_t>(0.01f * sr) + 4;
    a.prepare(need);
    b.prepare(need);
    writes.reset(a.length());
}

void Motion::process(float& l, float& r, float rateHz, float depthTarget) noexcept
{
    depth += (depthTarget - depth) * 0.0005f;
    a.write(l);
    b.write(r);
    // The OR is zero only when both samples are +0; a -0 on either side still has its sign bit
    // set.
    writes.note(bitsOf(l) | bitsOf(r));

    if (!running(depthTarget, depth))
        return;
    const float d = depth;
    // Fully wet from a depth of 0.04 up; below that the blend fades, so 0.02 gives half.
    const float wet = std::min(25.f * d, 1.f);

    advanceLfo(phase, rateHz / sampleRate);
    const float s = std::sin(twoPi * phase);
    const float c = std::cos(twoPi * phase);

    const float dA = 1.2f + 0.35f * d * s; // milliseconds
    const float dB = 1.2f - 0.35f * d * s;
    const float rA = a.readLinear(static_cast<float>(a.pos) - dA * 0.001f * sampleRate);
    const float rB = b.readLinear(static_cast<float>(b.pos) - dB * 0.001f * sampleRate);

    const float mid = (rA + rB) * 0.5f;
    const float side = (rA - rB) * 0.5f;
    // At the centre, p = 0.5 makes both gains about 1. At depth 1 and s = 1, p = 1 puts the middle
    // wholly on the right. A depth of at most 1 keeps p within 0 to 1, as the square roots need.
    const float p = 0.5f + 0.5f * d * s;
    const float gL = std::sqrt(1.f - p) * 1.4142f;
    const float gR = std::sqrt(p) * 1.4142f;
    // The dip is deepest half a cycle in, where c = -1: at depth 1 the level is 0.88.
    const float lvl = 1.f - 0.12f * d * (0.5f - 0.5f * c);
    const float procL = lvl * (mid * gL + side);
    const float procR = lvl * (mid * gR - side);

    l = l + wet * (procL - l);
    r = r + wet * (procR - r);
}

Motion::Clock Motion::silentClock(float rateHz, float depthTarget) const noexcept
{
    // A depth that the next step would leave as it is has settled already.
    const float next = depth + (depthTarget - depth) * 0.0005f;
    return { phase, depth, rateHz / sampleRate, depthTarget, bitsOf(next) == bitsOf(depth) };
}

void Motion::endSilent(int32_t count, const Clock& clock) noexcept
{
    phase = clock.phase;
    depth = clock.depth;
    a.skip(count);
    b.skip(count);
}

bool Motion::holdsNonFinite() const noexcept
{
    return !std::isfinite(depth) || !std::isfinite(phase);
}

void Motion::clearRecentNonFinite() noexcept
{
    a.clearLastIfNonFinite();
    b.clearLastIfNonFinite();
}

void Motion::clear() noexcept
{
    a.clear();
    b.clear();
    writes.reset(a.length());
    depth = 0.f;
    phase = 0.f;
}

} // namespace kyv
