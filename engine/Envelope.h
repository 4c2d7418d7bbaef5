#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kyv
{

// Envelope stages shared by the filter and amplitude envelopes of a voice.
namespace envstage
{
inline constexpr int32_t idle = 0, attack = 1, decay = 2, sustain = 3, release = 4;
} // namespace envstage

// One-pole step coefficient for a stage of `seconds` scaled by `scale` at `rate` samples per
// second; stages shorter than 0.5 ms run at 0.5 ms.
inline float envelopeCoef(float seconds, float scale, float rate) noexcept
{
    return 1.f - std::exp(-1.f / (std::max(0.0005f, seconds * scale) * rate));
}

// Advances one envelope by one sample and returns its new level. The attack aims at 1.25 so that
// it reaches 1 in about 0.97 of its time; a looping envelope returns to the attack once the decay
// comes within 0.01 of the sustain level.
inline float envelopeStep(int32_t& stage, float& level, float attack, float decay, float sustain, float release,
                          bool loop) noexcept
{
    switch (stage)
    {
    case envstage::attack:
        level += (1.25f - level) * attack;
        if (level >= 1.f)
        {
            level = 1.f;
            stage = envstage::decay;
        }
        break;
    case envstage::decay:
        level += (sustain - level) * decay;
        if (loop && std::abs(level - sustain) < 0.01f)
            stage = envstage::attack;
        else if (std::abs(level - sustain) < 0.0001f)
            stage = envstage::sustain;
        break;
    case envstage::sustain:
        level = sustain;
        break;
    case envstage::release:
        level -= level * release;
        if (level < 0.00001f)
        {
            level = 0.f;
            stage = envstage::idle;
        }
        break;
    default:
        level = 0.f;
        break;
    }
    return level;
}

} // namespace kyv
