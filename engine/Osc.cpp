#include "engine/Osc.h"

#include <cmath>

namespace kyv
{

namespace
{

constexpr float minInc = 1.0e-6f;
constexpr float maxInc = 0.45f;
constexpr float minWidth = 0.04f;
constexpr float maxWidth = 0.96f;
constexpr uint32_t outputDelay = 16;

// Bounds v to [lo, hi]; a NaN lands on lo so that it can never reach the phase.
inline float bounded(float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// The naive waveform of one shape at phase p, for pulse width d.
struct NaiveLaw
{
    float shape;
    float d;

    float operator()(float p) const noexcept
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

} // namespace

float Osc::tick(float inc, float shape, float pw, bool& wrapped, float& frac, float syncFrac) noexcept
{
    const float width = shape <= 2.f ? 0.5f + pw : 0.5f - 0.42f * (shape - 2.f) + pw;
    const float d = bounded(width, minWidth, maxWidth);
    inc = bounded(inc, minInc, maxInc);

    // Weights of the sawtooth (v) and the pulse (u) in the blend: they size the jumps.
    float v = 0.f;
    float u = 1.f;
    if (shape <= 1.f)
    {
        v = shape;
        u = 0.f;
    }
    else if (shape <= 2.f)
    {
        v = 2.f - shape;
        u = shape - 1.f;
    }

    wrapped = false;
    frac = 0.f;
    const NaiveLaw law { shape, d };

    if (syncFrac >= 0.f)
    {
        // Hard restart: the only jump corrected in this sample is the one from the phase at the
        // restart instant back to 0.
        const float atRestart = phase + (1.f - syncFrac) * inc;
        const float m = atRestart - std::floor(atRestart);
        addBlep(corr, index, syncFrac, law(0.f) - law(m));
        phase = inc * syncFrac;
    }
    else
    {
        float t = phase + inc;
        if (u > 0.f && phase < d && d <= t)
            addBlep(corr, index, (t - d) / inc, -2.f * u);
        if (t >= 1.f)
        {
            t -= 1.f;
            wrapped = true;
            frac = t / inc;
            addBlep(corr, index, frac, 2.f * u - 2.f * v);
            if (u > 0.f && t >= d)
                addBlep(corr, index, (t - d) / inc, -2.f * u);
        }
        phase = t;
    }

    naive[index & blepRingMask] = law(phase);
    const uint32_t out = (index - outputDelay) & blepRingMask;
    const float sample = naive[out] + corr[out];
    corr[out] = 0.f;
    ++index;
    return sample;
}

} // namespace kyv
