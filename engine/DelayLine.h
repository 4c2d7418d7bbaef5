#pragma once

#include "engine/RingStorage.h"
#include "engine/Silence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kyv
{

// A power-of-two ring buffer: the chorus, motion, ping-pong delay and reverb are built from it.
// Indices are always reduced with the mask, so a negative read position wraps correctly.
struct DelayLine
{
    RingStorage buf;
    int32_t pos = 0;   // write position
    int32_t mask = 0;  // length - 1

    // Makes room for `need` samples: the smallest power of two that is at least `need`, all zero.
    void prepare(int32_t need)
    {
        int32_t length = 1;
        while (length < need)
            length <<= 1;
        buf = RingStorage(static_cast<std::size_t>(length));
        pos = 0;
        mask = length - 1;
    }

    float at(int32_t index) const noexcept { return buf[static_cast<std::size_t>(index & mask)]; }
    float& at(int32_t index) noexcept { return buf[static_cast<std::size_t>(index & mask)]; }

    int32_t length() const noexcept { return mask + 1; }

    // Moves the write position on by `count` samples: the same as writing +0 `count` times into a
    // ring that holds only +0.
    void skip(int32_t count) noexcept { pos = (pos + count) & mask; }

    // Stores x at the write position and advances it.
    void write(float x) noexcept
    {
        buf[static_cast<std::size_t>(pos)] = x;
        pos = (pos + 1) & mask;
    }

    // Linear interpolation at a fractional position: i = floor(p), f = p - i. The floor is taken
    // by truncation and a step down for negative fractions, which is exact for any position a
    // ring can hold and much cheaper than the library call.
    float readLinear(float position) const noexcept
    {
        // A position that is not a number (from a bad setting upstream) reads as not a number, for
        // the output guard to catch; turning it into an index would be undefined.
        if (!(position > -2147483648.f && position < 2147483648.f))
            return std::numeric_limits<float>::quiet_NaN();
        auto i = static_cast<int32_t>(position);
        if (static_cast<float>(i) > position)
            --i;
        const float f = position - static_cast<float>(i);
        return at(i) * (1.f - f) + at(i + 1) * f;
    }

    // Zeroes the sample stored by the latest write when it is not finite.
    void clearLastIfNonFinite() noexcept
    {
        float& last = at(pos - 1);
        if (!std::isfinite(last))
            last = 0.f;
    }

    void clear() noexcept { std::fill(buf.begin(), buf.end(), 0.f); }
};

} // namespace kyv
