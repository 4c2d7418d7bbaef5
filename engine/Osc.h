#pragma once

#include "engine/BlepTable.h"

#include <cstdint>

namespace kyv
{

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
    float tick(float inc, float shape, float pw, bool& wrapped, float& frac, float syncFrac) noexcept;
};

} // namespace kyv
