#pragma once

namespace kyv
{

// v clamped to [lo, hi] like std::clamp, except that a NaN lands on lo: a broken value upstream
// can then never reach a phase, an index or the exponent bits of a fast exponential.
inline float bounded(float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

} // namespace kyv
