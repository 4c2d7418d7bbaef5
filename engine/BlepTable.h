#pragma once

#include <array>
#include <cstdint>

namespace kyv
{

// The residual of a band-limited unit step (band-limited step minus ideal step), sampled at
// 2048 points per sample from 16 samples before the step to 16 samples after it. Adding this
// residual, scaled by a jump's height, around the jump of a naive waveform removes the jump's
// aliasing. Built once, then only read. Plain arrays (768 KB): it lives in static storage
// (blepTable()), never on a stack.
struct BlepTable
{
    static constexpr int pointsPerSample = 2048;
    static constexpr int halfSpanSamples = 16;
    static constexpr int stepPoint = halfSpanSamples * pointsPerSample; // point of the step: 32768
    static constexpr int pointCount = 2 * stepPoint + 1;                // 65537 table points
    static constexpr int paddedSize = pointCount + 1;                   // plus one zero pad

    BlepTable();

    // The residual tau samples after the step (negative tau: before it); 0 outside +-16 samples.
    float lookup(float tau) const noexcept;

    std::array<float, paddedSize> data;

    // Point j and the slope that interpolation takes from it: data[j + 1] - data[j], except
    // just before the step, where the slope of the interval before continues so that no
    // interpolation reaches across the jump. Side by side, so that a lookup reads one place.
    struct Point
    {
        float value;
        float slope;
    };

    // Points 0 .. pointCount - 2, the same fraction of every sample side by side: point j at
    // pointIndex(j). A step's 32 residuals, one a sample at the same fraction, then lie in a
    // few neighbouring cache lines rather than in 32 lines spread over the table.
    std::array<Point, pointCount - 1> points;

    static int pointIndex(int j) noexcept
    {
        return (j % pointsPerSample) * 2 * halfSpanSamples + j / pointsPerSample;
    }
};

// The one shared table, built on the first call (thread-safe) and never destroyed: it outlasts
// every render, even one still running while the process exits, and goes with the library that
// holds it. Calling it once ahead of audio builds it where the build's cost is harmless.
const BlepTable& blepTable();

// A ring of the 64 samples around a write position; positions are taken modulo 64.
inline constexpr uint32_t blepRingSize = 64;
inline constexpr uint32_t blepRingMask = blepRingSize - 1;
using BlepRing = std::array<float, blepRingSize>;

// Places one step correction of height amp into a correction ring. index is the slot that
// receives the current sample's naive value; x in [0, 1) is how long before the current sample
// the step happened, in samples. The correction spans the 16 samples before the current one
// (already written, not yet output by a reader that runs 16 samples behind) and 15 after it.
void addBlep(BlepRing& corr, uint32_t index, float x, float amp) noexcept;

} // namespace kyv
