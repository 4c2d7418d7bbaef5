#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kyv
{

inline uint32_t bitsOf(float x) noexcept
{
    return std::bit_cast<uint32_t>(x);
}

// True for +0 exactly: a stage that holds only +0 and takes +0 in gives +0 out, bit for bit.
inline bool isPositiveZero(float x) noexcept
{
    return bitsOf(x) == 0u;
}

// Counts how many samples in a row a stage has written only +0 into its rings, up to `span`
// samples, the length of its longest ring: at span, every ring of the stage holds +0 only, and
// writing +0 into it again changes nothing but the write position.
class ZeroRun
{
public:
    // A ring fresh from prepare holds only zeros.
    void reset(int32_t ringSpan) noexcept
    {
        span = ringSpan;
        run = ringSpan;
    }

    // The OR of the bits of everything the stage wrote in one sample.
    void note(uint32_t writtenBits) noexcept { run = writtenBits == 0u ? std::min(run + 1, span) : 0; }

    bool full() const noexcept { return run == span; }

private:
    int32_t span = 0;
    int32_t run = 0;
};

} // namespace kyv
