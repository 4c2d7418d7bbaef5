/*
 * Runs one stereo sample at a time: both lines are read, the reads are filtered, and the filtered
 * values feed the other line as well as the output. The zero-run record is sized to the lines, so
 * it can tell when a whole ring holds only +0.
 */
#include "engine/Effects/StereoDelay.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

StereoDelay::StereoDelay(float sr)
    : lpCoef(1.f - std::exp(-23876.1055f / sr)), sampleRate(sr)
{
    // Leaves room beyond the longest delay process allows: at 48000 Hz, 100804 samples against
    // 96000.
    const int32_t need = static_cast<int32_t>(2.1f * sr) + 4;
    a.prepare(need);
    b.prepare(need);
    writes.reset(a.length());
}

void StereoDelay::process(float& l, float& r, float mix, float timeSec, float feedback) noexcept
{
    if (!(mix > 0.f))
        return;
    const float time = std::clamp(timeSec, 0.01f, 2.f);
    const float fb = std::clamp(feedback, 0.f, 0.92f);

    const float dd = time * sampleRate;
    const float rA = a.readLinear(static_cast<float>(a.pos) - dd);
    const float rB = b.readLinear(static_cast<float>(b.pos) - dd);
    lpA += lpCoef * (rA - lpA);
    lpB += lpCoef * (rB - lpB);

    const float intoA = (l + r) * 0.5f + fb * lpB;
    const float intoB = fb * lpA;
    a.write(intoA);
    b.write(intoB);
    // OR-ing the bits gives zero only when both writes are +0; a -0 leaves its sign bit set.
    writes.note(bitsOf(intoA) | bitsOf(intoB));

    l += mix * lpA;
    r += mix * lpB;
}

void StereoDelay::skipSilent(int32_t count, float mix) noexcept
{
    if (!(mix > 0.f))
        return;
    a.skip(count);
    b.skip(count);
}

bool StereoDelay::holdsNonFinite() const noexcept
{
    return !std::isfinite(lpA) || !std::isfinite(lpB);
}

void StereoDelay::clearRecentNonFinite() noexcept
{
    a.clearLastIfNonFinite();
    b.clearLastIfNonFinite();
}

void StereoDelay::clear() noexcept
{
    a.clear();
    b.clear();
    writes.reset(a.length());
    lpA = lpB = 0.f;
}

} // namespace kyv
