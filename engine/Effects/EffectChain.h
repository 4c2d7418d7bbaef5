#pragma once

#include "engine/Patch.h"

#include <cstdint>

namespace kyv
{

// The engine's fixed chain of global effects, run once per output sample after the decimator
// and the DC blocker: multidrive, shelves, chorus, motion, wind; ping-pong delay, reverse echo,
// reverb, volume, non-finite guard, soft clip.
// Placeholder: passes the signal through until the effect stages are built.
class EffectChain
{
public:
    // Allocates every effect buffer for the output sample rate (the engine's construction path).
    explicit EffectChain(float sampleRate) noexcept { (void) sampleRate; }

    // beat: the beat position of this output sample; beatsPerSec: the tempo;
    // keyHeld: 1 while any voice is held (the wind layer's key gate).
    void process(float& left, float& right, const Patch& patch, double beat, double beatsPerSec, int keyHeld) noexcept
    {
        (void) left; (void) right; (void) patch; (void) beat; (void) beatsPerSec; (void) keyHeld;
    }

    // Called once at the end of every render call with the engine's new render count.
    void afterRender(uint32_t renderCount) noexcept { (void) renderCount; }
};

} // namespace kyv
