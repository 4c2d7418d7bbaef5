/*
 * Turns an oscillator shape into blend weights and a pulse width, which size and time the
 * band-limited corrections at wraps, pulse edges and hard restarts.
 */
#include "engine/Osc.h"

#include "engine/Bounded.h"

#include <cmath>

namespace kyv
{

namespace
{

constexpr float minWidth = 0.04f;
constexpr float maxWidth = 0.96f;

} // namespace

OscWave oscWave(float shape, float pw) noexcept
{
    const float width = shape <= 2.f ? 0.5f + pw : 0.5f - 0.42f * (shape - 2.f) + pw;
    OscWave wave;
    wave.shape = shape;
    wave.d = bounded(width, minWidth, maxWidth);
    wave.v = 0.f;
    wave.u = 1.f;
    if (shape <= 1.f)
    {
        wave.v = shape;
        wave.u = 0.f;
    }
    else if (shape <= 2.f)
    {
        wave.v = 2.f - shape;
        wave.u = shape - 1.f;
    }
    return wave;
}

void Osc::restart(float inc, const OscWave& wave, float syncFrac) noexcept
{
    // The old cycle ran only up to the restart: syncFrac 0.25 leaves it 0.75 of inc.
    const float atRestart = phase + (1.f - syncFrac) * inc;
    const float m = atRestart - std::floor(atRestart);
    addBlep(corr, index, syncFrac, wave.naive(0.f) - wave.naive(m));
    phase = inc * syncFrac;
}

void Osc::advanceOverJumps(float t, float inc, const OscWave& wave, bool& wrapped, float& frac) noexcept
{
    const float d = wave.d;
    const float u = wave.u;
    if (u > 0.f && phase < d && d <= t)
        addBlep(corr, index, (t - d) / inc, -2.f * u);
    if (t >= 1.f)
    {
        t -= 1.f;
        wrapped = true;
        frac = t / inc;
        // The pulse rises by 2 here while the sawtooth falls by 2, each scaled by its weight.
        addBlep(corr, index, frac, 2.f * u - 2.f * wave.v);
        // One step can wrap and also pass the width: phase 0.9, inc 0.3, d 0.1 lands on 0.2.
        if (u > 0.f && t >= d)
            addBlep(corr, index, (t - d) / inc, -2.f * u);
    }
    phase = t;
}

} // namespace kyv
