#pragma once

namespace kyv
{

// One wavetable oscillator reading the shared wave bank with linear interpolation over sample,
// frame and band-limited level.
struct WtOsc
{
    float phase = 0.f; // cycles, in [0, 1)

    // Returns the sample at the phase on entry, then advances the phase.
    //   inc    cycles per sample; non-finite counts as 0, then clamped to [0, 0.45]
    //   table  bank index; clamped to the bank's tables
    //   pos    frame position 0..1 across the 32 frames, clamped
    float tick(float inc, int table, float pos) noexcept;
};

} // namespace kyv
