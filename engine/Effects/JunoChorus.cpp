/*
 * Blends the mono sum with two low-passed delay taps whose times swing in opposite directions
 * under one triangle LFO. While a mode is on, each sample steps the LFO, writes the sum to both
 * rings and reads them back. Runs of +0 can skip that work: silentClock copies the LFO, the caller
 * ticks the copy, and endSilent stores it and moves the rings.
 */
#include "engine/Effects/JunoChorus.h"

#include <cmath>

namespace kyv
{

namespace
{
struct ChorusMode { float rateHz, depthSec; };
constexpr ChorusMode modeI { 0.513f, 0.0019f };
constexpr ChorusMode modeII { 0.863f, 0.0019f };
constexpr ChorusMode modeBoth { 9.75f, 0.00025f };
constexpr float centreDelaySec = 0.0035f;

const ChorusMode& modeOf(int32_t mode) noexcept
{
    return mode == 1 ? modeI : mode == 2 ? modeII : modeBoth;
}
} // namespace

JunoChorus::JunoChorus(float sr)
    : lpCoef(1.f - std::exp(-47123.8906f / sr)), sampleRate(sr)
{
    // 50 ms is ample: the longest read, 3.5 + 1.9 = 5.4 ms, is about 259 samples at 48 kHz.
    const int32_t need = static_cast<int32_t>(0.05f * sr) + 4;
    left.prepare(need);
    right.prepare(need);
    writes.reset(left.length());
}

void JunoChorus::process(float& l, float& r, int32_t mode) noexcept
{
    if (mode == 0)
        return;
    const ChorusMode& m = modeOf(mode);

    phase += m.rateHz / sampleRate;
    if (phase >= 1.f)
        phase -= 1.f;

    const float mono = (l + r) * 0.5f;
    left.write(mono);
    right.write(mono);
    writes.note(bitsOf(mono));

    // Runs from -1 at phase 0 to 1 at phase 0.5 and back; in mode 1 the left delay swings between
    // 1.6 and 5.4 ms while the right mirrors it.
    const float tri = 1.f - 4.f * std::fabs(phase - 0.5f);
    const float dL = centreDelaySec + tri * m.depthSec;
    const float dR = centreDelaySec - tri * m.depthSec;
    const float wL = left.readLinear(static_cast<float>(left.pos) - dL * sampleRate);
    const float wR = right.readLinear(static_cast<float>(right.pos) - dR * sampleRate);

    lpL += lpCoef * (wL - lpL);
    lpR += lpCoef * (wR - lpR);

    l = 0.75f * (mono + lpL);
    r = 0.75f * (mono + lpR);
}

JunoChorus::Clock JunoChorus::silentClock(int32_t mode) const noexcept
{
    if (mode == 0)
        return { phase, 0.f, false };
    // The step must be worked out exactly as in process, or a skipped run would end on a different
    // phase.
    return { phase, modeOf(mode).rateHz / sampleRate, true };
}

void JunoChorus::endSilent(int32_t count, const Clock& clock) noexcept
{
    if (! clock.on)
        return;
    phase = clock.phase;
    left.skip(count);
    right.skip(count);
}

bool JunoChorus::holdsNonFinite() const noexcept
{
    return !std::isfinite(lpL) || !std::isfinite(lpR) || !std::isfinite(phase);
}

void JunoChorus::clearRecentNonFinite() noexcept
{
    left.clearLastIfNonFinite();
    right.clearLastIfNonFinite();
}

void JunoChorus::clear() noexcept
{
    left.clear();
    right.clear();
    writes.reset(left.length());
    lpL = lpR = 0.f;
    phase = 0.f;
}

} // namespace kyv
