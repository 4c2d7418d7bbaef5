#pragma once

#include "engine/Bounded.h"
#include "engine/WaveBank.h"

#include <cmath>
#include <cstdint>

namespace kyv
{

// The pair of neighbouring frames of one table that a frame position reads between. It depends
// only on the table and the position, so a voice takes it once a block.
struct WtFrames
{
    const float* lower = nullptr; // level 0 of the lower frame; the upper one follows it
    float fraction = 0.f;         // 0 reads the lower frame, 1 the upper one

    //   table  bank index; clamped to the bank's tables
    //   pos    frame position 0..1 across the 32 frames, clamped
    static WtFrames of(int table, float pos) noexcept;
};

// One wavetable oscillator reading the shared wave bank with linear interpolation over sample,
// frame and band-limited level.
struct WtOsc
{
    float phase = 0.f; // cycles, in [0, 1)

    // The level pair of the last increment: it changes only with the increment, so it is worked
    // out again only when the increment does. levelInc is an increment no clamp gives at first.
    float levelInc = -1.f;
    int32_t levelOffset = 0; // offset of the lower level of the pair in the table
    float levelFraction = 0.f;

    // Returns the sample at the phase on entry, then advances the phase.
    //   inc    cycles per sample; non-finite counts as 0, then clamped to [0, 0.45]
    //   table  bank index; clamped to the bank's tables
    //   pos    frame position 0..1 across the 32 frames, clamped
    float tick(float inc, int table, float pos) noexcept { return tick(inc, WtFrames::of(table, pos)); }

    // The same with the frames taken ahead: the voice's per-sample call, kept inline.
    [[gnu::always_inline]] float tick(float inc, const WtFrames& frames) noexcept
    {
        constexpr float maxInc = 0.45f;
        inc = std::isfinite(inc) ? bounded(inc, 0.f, maxInc) : 0.f;
        if (! (phase >= 0.f && phase < 1.f))
            phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.f;
        if (inc != levelInc)
            chooseLevel(inc);

        const float x = static_cast<float>(WaveBank::frameLength) * phase;
        const auto whole = static_cast<int32_t>(x); // phase is in [0, 1): truncation is the floor
        const int32_t s0 = whole & (WaveBank::frameLength - 1);
        const int32_t s1 = (whole + 1) & (WaveBank::frameLength - 1);
        const float sf = x - static_cast<float>(whole);

        const float next = phase + inc;
        phase = next >= 1.f ? next - 1.f : next;

        const float* low = frames.lower + levelOffset;
        const float* high = low + WaveBank::levelStride;
        const auto lerp = [](float a, float b, float f) { return a + f * (b - a); };
        const auto frameSample = [&](const float* frame) { return lerp(frame[s0], frame[s1], sf); };
        const auto levelSample = [&](const float* level) {
            return lerp(frameSample(level), frameSample(level + WaveBank::frameLength), frames.fraction);
        };
        return lerp(levelSample(low), levelSample(high), levelFraction);
    }

private:
    void chooseLevel(float inc) noexcept;
};

} // namespace kyv
