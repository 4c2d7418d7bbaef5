#pragma once

#include "engine/BlepTable.h"
#include "engine/Bounded.h"

#include <cmath>
#include <cstdint>

namespace kyv
{

// The settings of one analog-oscillator shape for a stretch of samples: they depend only on the
// shape and the pulse-width offset, so a caller whose shape holds still works them out once.
struct OscWave
{
    float shape = 1.f; // 0 triangle, 1 sawtooth, 2 square, 3 narrowest pulse
    float d = 0.5f;    // pulse width, in [0.04, 0.96]
    float v = 1.f;     // weight of the sawtooth in the blend: sizes the wrap's jump
    float u = 0.f;     // weight of the pulse: sizes the jumps at 0 and at d

    // The naive waveform at phase p.
    float naive(float p) const noexcept
    {
        const float pulse = p < d ? 1.f : -1.f;
        if (shape > 2.f)
            return pulse + (2.f * d - 1.f); // narrow pulses sit on their own mean, lifted
        const float saw = 2.f * p - 1.f;
        if (shape > 1.f)
            return saw + (pulse - saw) * (shape - 1.f);
        const float tri = 1.f - 4.f * std::fabs(p - 0.5f);
        return tri + (saw - tri) * shape;
    }
};

// The wave of shape (the caller keeps it in [0, 3]) with pulse-width offset pw.
OscWave oscWave(float shape, float pw) noexcept;

// One analog oscillator: a naive triangle-saw-square-pulse continuum whose jumps are corrected
// with band-limited steps. The output runs 16 samples behind the phase so that a correction can
// reach the samples before its jump. Works in cycles per sample at whatever rate it is ticked.
//
// A new oscillator holds zeros. The owning voice sets phase and clears both rings when a note
// restarts it; index keeps counting (only its value modulo 64 is used, so its wrap is harmless).
struct Osc
{
    float phase = 0.f;  // cycles, in [0, 1)
    BlepRing naive {};  // the last naive samples, written at index
    BlepRing corr {};   // pending corrections; a slot is cleared when its sample is output
    uint32_t index = 0; // write counter, used modulo 64

    // Advances one sample and returns the output sample of 16 calls earlier.
    //   inc      phase increment in cycles per sample, clamped to [1e-6, 0.45]
    //   shape    0 triangle, 1 sawtooth, 2 square, 3 narrowest pulse (caller keeps it in [0, 3])
    //   pw       pulse-width offset added to the shape's own width (0 for none)
    //   wrapped  out: true when the free-running phase passed 1 in this sample
    //   frac     out: on a wrap, (phase after the wrap) / inc, in [0, 1); else 0
    //   syncFrac negative: free running; 0 or more: hard restart syncFrac samples ago
    float tick(float inc, float shape, float pw, bool& wrapped, float& frac, float syncFrac) noexcept
    {
        return tick(inc, oscWave(shape, pw), wrapped, frac, syncFrac);
    }

    // Moves the phase and the write counter as `count` free-running ticks would, leaving the rings
    // as they are: for an oscillator nobody hears, whose rings are made good again before it is.
    void skipTicks(float inc, int32_t count) noexcept
    {
        inc = bounded(inc, minInc, maxInc);
        for (int32_t i = 0; i < count; ++i)
        {
            const float t = phase + inc;
            phase = t >= 1.f ? t - 1.f : t;
        }
        index += static_cast<uint32_t>(count);
    }

    // The same for a wave worked out ahead by oscWave. Samples without a jump stay inline; the
    // jumps' corrections are rare and run out of line.
    float tick(float inc, const OscWave& wave, bool& wrapped, float& frac, float syncFrac) noexcept
    {
        constexpr uint32_t outputDelay = 16;
        // Bounded so that a NaN lands on the lower end and can never reach the phase.
        inc = bounded(inc, minInc, maxInc);

        wrapped = false;
        frac = 0.f;
        if (syncFrac >= 0.f)
            restart(inc, wave, syncFrac);
        else
        {
            const float t = phase + inc;
            // One branch, taken only on a jump: the tests are combined without branching, as
            // the phase's place against the width is no pattern a predictor learns.
            const bool crossesWidth = (wave.u > 0.f) & (phase < wave.d) & (wave.d <= t);
            if (crossesWidth | (t >= 1.f))
                advanceOverJumps(t, inc, wave, wrapped, frac);
            else
                phase = t;
        }

        naive[index & blepRingMask] = wave.naive(phase);
        const uint32_t out = (index - outputDelay) & blepRingMask;
        const float sample = naive[out] + corr[out];
        corr[out] = 0.f;
        ++index;
        return sample;
    }

private:
    static constexpr float minInc = 1.0e-6f;
    static constexpr float maxInc = 0.45f;

    // Hard restart: the only jump corrected in this sample is the one from the phase at the
    // restart instant back to 0.
    void restart(float inc, const OscWave& wave, float syncFrac) noexcept;

    // A free-running step to t = phase + inc that crosses the pulse width or wraps: corrects
    // the jumps in the order they happen and sets the phase.
    void advanceOverJumps(float t, float inc, const OscWave& wave, bool& wrapped, float& frac) noexcept;
};

} // namespace kyv
