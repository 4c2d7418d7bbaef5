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
    static constexpr std::size_t centre = 3;

    // Each saw's increment and level for an increment inc of the note, a detune and a mix: they
    // hold while those do, so a voice works them out once a block.
    struct Saws
    {
        std::array<float, 7> inc {};
        std::array<float, 7> gain {};
    };

    static Saws saws(float inc, float detune, float mix) noexcept
    {
        Saws s;
        for (std::size_t j = 0; j < 7; ++j)
        {
            s.inc[j] = std::clamp((1.f + off[j] * detune) * inc, 1e-6f, 0.45f);
            s.gain[j] = j == centre ? 1.f - 0.55f * mix : 0.32f * mix;
        }
        return s;
    }

    // One sample of the mix. The saws' wraps are corrected in their own ring pair, and the output
    // runs 16 samples behind like the analog oscillator's.
    static float tick(std::array<float, 7>& phases, BlepRing& naive, BlepRing& corr, uint32_t& index,
                      const Saws& saws) noexcept
    {
        float acc = 0.f;
        for (std::size_t j = 0; j < 7; ++j)
        {
            float& phase = phases[j];
            phase += saws.inc[j];
            if (phase >= 1.f)
            {
                phase -= 1.f;
                addBlep(corr, index, phase / saws.inc[j], -2.f * saws.gain[j]);
            }
            acc += saws.gain[j] * (2.f * phase - 1.f);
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
