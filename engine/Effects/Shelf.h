#pragma once

#include "engine/Silence.h"

#include <cmath>

namespace kyv
{

// One shelving biquad (slope 1) in transposed direct form II. Coefficients are already divided by
// a0 and are recomputed only when the requested gain differs from the cached one.
struct Shelf
{
    float b0 = 1.f, b1 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;
    float z1 = 0.f, z2 = 0.f;
    float cachedDb = 1e9f; // no real gain: the first use computes the coefficients

    enum class Kind { low, high };

    // w: the corner in radians per sample.
    void setGain(float gainDb, Kind kind, float w) noexcept
    {
        if (cachedDb == gainDb)
            return;
        cachedDb = gainDb;
        const float A = std::pow(10.f, gainDb / 40.f);
        const float sn = std::sin(w);
        const float cs = std::cos(w);
        const float alpha = sn * 0.5f * 1.41421354f;
        const float k = 2.f * std::sqrt(A) * alpha;
        if (kind == Kind::low)
        {
            const float a0 = (A + 1.f) + (A - 1.f) * cs + k;
            b0 = A * ((A + 1.f) - (A - 1.f) * cs + k) / a0;
            b1 = 2.f * A * ((A - 1.f) - (A + 1.f) * cs) / a0;
            b2 = A * ((A + 1.f) - (A - 1.f) * cs - k) / a0;
            a1 = -2.f * ((A - 1.f) + (A + 1.f) * cs) / a0;
            a2 = ((A + 1.f) + (A - 1.f) * cs - k) / a0;
        }
        else
        {
            const float a0 = (A + 1.f) - (A - 1.f) * cs + k;
            b0 = A * ((A + 1.f) + (A - 1.f) * cs + k) / a0;
            b1 = -2.f * A * ((A - 1.f) + (A + 1.f) * cs) / a0;
            b2 = A * ((A + 1.f) + (A - 1.f) * cs - k) / a0;
            a1 = 2.f * ((A - 1.f) - (A + 1.f) * cs) / a0;
            a2 = ((A + 1.f) - (A - 1.f) * cs - k) / a0;
        }
    }

    float process(float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // True when +0 in gives +0 out and leaves the memories at +0. With both memories at +0 the
    // output and z1 come out +0 whatever the coefficients; z2 becomes b2 x 0 - a2 x 0, which is
    // -0 for some signs.
    bool staysSilent() const noexcept
    {
        return isPositiveZero(z1) && isPositiveZero(z2) && isPositiveZero(b2 * 0.f - a2 * 0.f);
    }

    bool holdsNonFinite() const noexcept { return !std::isfinite(z1) || !std::isfinite(z2); }
    void clear() noexcept { z1 = z2 = 0.f; }
};

} // namespace kyv
