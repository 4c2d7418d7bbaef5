#pragma once

#include "engine/BlepTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kyv
{

// Seven band-limited sawtooths around the note, mixed into one oscillator.
struct SuperSaw
{
    // Relative detune of each saw; deliberately not symmetric.
    static constexpr std::array<float, 7> off { -0.11f, -0.064f, -0.019f, 0.f, 0.019f, 0.062f, 0.107f };
    static constexpr int centre = 3;

    // One sample of the mix. The saws' wraps are corrected in their own ring pair, and the output
    // runs 16 samples behind like the analog oscillator's.
    static float tick(std::array<float, 7>& phases, BlepRing& naive, BlepRing& corr, uint32_t& index, float inc,
                      float detune, float mix) noexcept
    {
        float acc = 0.f;
        for (int j = 0; j < 7; ++j)
        {
            const float incj = std::clamp((1.f + off[static_cast<std::size_t>(j)] * detune) * inc, 1e-6f, 0.45f);
            const float gain = j == centre ? 1.f - 0.55f * mix : 0.32f * mix;
            float& phase = phases[static_cast<std::size_t>(j)];
            phase += incj;
            if (phase >= 1.f)
            {
                phase -= 1.f;
                addBlep(corr, index, phase / incj, -2.f * gain);
            }
            acc += gain * (2.f * phase - 1.f);
        }
        naive[index & blepRingMask] = acc;
        const uint32_t out = (index + 48u) & blepRingMask;
        const float y = naive[out] + corr[out];
        corr[out] = 0.f;
        ++index;
        return y;
    }
};

} // namespace kyv
