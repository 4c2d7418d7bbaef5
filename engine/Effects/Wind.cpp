/*
 * Adds filtered noise to a stereo pair, one sample per call. The key gate moves first on every
 * call, even when nothing sounds, and skipSilent repeats just that step. While the layer sounds,
 * the counter triggers refresh, whose cutoff coefficient, level and pan then hold for 16 samples.
 */
#include "engine/Effects/Wind.h"

#include "engine/MathConstants.h"
#include "engine/Silence.h"
#include "engine/SyncBeats.h"
#include "engine/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{
constexpr float damping = 0.9f;
} // namespace

void Wind::refresh(const Settings& s, double beat) noexcept
{
    double cycle = 0.0;
    if (s.sync > 0)
    {
        // With a length of 4 beats, beat 5 gives q = 1.25: cycle 1, phase 0.25.
        const double len = syncBeats(s.sync);
        const double q = beat / len;
        cycle = std::floor(q);
        phase = static_cast<float>(q - cycle);
    }
    else
    {
        phase += 1.76f / sampleRate; // once per 16 samples: 0.11 cycles per second
        phase -= std::floor(phase);
    }

    const float sw = std::sin(twoPi * phase);
    float fc = s.toneHz * std::exp2(sw * s.move * 1.6f);
    // The cap comes last, so it wins over the 80 Hz floor at very low sample rates.
    fc = std::max(fc, 80.f);
    fc = std::min(fc, 0.16f * sampleRate);
    coef = 2.f * std::sin(pi * fc / sampleRate);

    // Synced, the swell rises over one LFO cycle and falls over the next.
    const auto cycleParity = static_cast<float>(std::fmod(cycle, 2.0));
    const float sv = 0.5f - 0.5f * std::cos(twoPi * (phase * 0.5f + 0.5f * cycleParity));
    level = s.amount * 0.55f * gate * ((1.f - s.move) + 1.6f * s.move * (sv * sv));
    pan = 0.5f + 0.42f * s.move * std::sin(0.75f * twoPi * phase + 1.f);
}

void Wind::moveGate(int keyHeld) noexcept
{
    const float target = keyHeld != 0 ? 1.f : 0.f;
    // The gate opens with a time constant of 0.25 s and closes more slowly, over about 0.83 s.
    const float rate = target > gate ? 4.f : 1.2f;
    gate += (rate / sampleRate) * (target - gate);
}

void Wind::skipSilent(int32_t count, int keyHeld) noexcept
{
    for (int32_t i = 0; i < count; ++i)
    {
        const float before = gate;
        moveGate(keyHeld);
        // Once a step leaves the gate as it was, so does every later one.
        if (bitsOf(gate) == bitsOf(before))
            break;
    }
}

void Wind::process(float& l, float& r, const Settings& s, int keyHeld, double beat) noexcept
{
    moveGate(keyHeld);

    // Returning before the counter advances freezes the LFO and filters; a NaN amount also ends
    // here.
    if (!(s.amount > 0.f && gate >= gateOpen))
        return;

    if (counter % 16u == 0u)
        refresh(s, beat);
    ++counter;

    const float nL = xorshift32(noiseL);
    const float nR = xorshift32(noiseR);

    // The low state moves first, and the high output uses its new value.
    lowL += coef * bandL;
    const float highL = nL - lowL - damping * bandL;
    bandL += coef * highL;
    lowR += coef * bandR;
    const float highR = nR - lowR - damping * bandR;
    bandR += coef * highR;

    // A non-finite state would feed itself forever, so both channels restart from zero and this
    // sample adds nothing.
    if (!std::isfinite(bandL + bandR))
    {
        lowL = bandL = lowR = bandR = 0.f;
        return;
    }

    l += 1.4f * level * (1.f - pan) * bandL;
    r += 1.4f * level * pan * bandR;
}

bool Wind::holdsNonFinite() const noexcept
{
    return !std::isfinite(lowL) || !std::isfinite(bandL) || !std::isfinite(lowR) || !std::isfinite(bandR)
        || !std::isfinite(level) || !std::isfinite(pan) || !std::isfinite(phase) || !std::isfinite(coef);
}

// The gate, counter and noise states carry on. Level stays 0 until the next refresh, up to 15
// sounding samples later.
void Wind::clear() noexcept
{
    lowL = bandL = lowR = bandR = 0.f;
    level = 0.f;
    pan = 0.5f;
    phase = 0.f;
    coef = 0.f;
}

} // namespace kyv
