#pragma once

#include "engine/MathConstants.h"
#include "engine/SyncBeats.h"
#include "engine/Xorshift32.h"

#include <cmath>
#include <cstdint>

namespace kyv
{

// LFO waves: 0 SINE, 1 TRI, 2 SAW, 3 SQUARE; any other code plays the held (S&H) value.
// The saw rises when free running and falls when tempo-synced.
inline float lfoWave(int32_t wave, float phase, float held, bool synced) noexcept
{
    switch (wave)
    {
    case 0: return std::sin(twoPi * phase);
    case 1: return 1.f - 4.f * std::abs(phase - 0.5f);
    case 2: return synced ? 1.f - 2.f * phase : 2.f * phase - 1.f;
    case 3: return phase < 0.5f ? 1.f : -1.f;
    default: return held;
    }
}

// Advances one voice LFO by a block of dt seconds and returns its output. A synced LFO takes its
// phase from the beat position (the same for every voice); a free one runs at rate times
// 2^rateOctaves. A new sample-and-hold value is drawn whenever the phase wraps or moves back.
inline float lfoUpdate(float& phase, float& held, uint32_t& rng, float rate, int32_t wave, int32_t sync,
                       float rateOctaves, double ppq, float dt) noexcept
{
    const bool synced = sync >= 1;
    if (synced)
    {
        const double q = ppq / static_cast<double>(syncBeats(sync));
        const double p = q - std::floor(q);
        if (static_cast<double>(phase) > p)
            held = xorshift32(rng);
        phase = static_cast<float>(p);
    }
    else
    {
        phase += std::exp2(rateOctaves) * rate * dt;
        if (phase >= 1.f)
        {
            phase -= std::floor(phase);
            held = xorshift32(rng);
        }
    }
    return lfoWave(wave, phase, held, synced);
}

} // namespace kyv
