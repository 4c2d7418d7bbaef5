#pragma once

#include "engine/FloatLanes.h"

#include <cmath>
#include <cstdint>

namespace kyv
{

// Sine of four floats at once, for the FM oscillators: sixteen voices with two FM oscillators
// take about six million sines a second at the oversampled rate, and the C library's sinf, one
// value at a time, took most of the voices' time. Every result is the correctly rounded sine or
// its neighbouring float (within 1 ulp of the correctly rounded value) over the whole float
// range, so the FM sounds differ from sinf's by at most that. The FM oscillators use only this
// sine, alone or side by side, so a voice sounds the same whichever lanes it runs in.
//
// Each lane is reduced to r in [-pi/2, pi/2] around the nearest multiple k of pi in double
// precision (pi split into a 33-bit head, so that k times it is exact for |k| < 2^20, and a double
// tail); sin x is then (-1)^k sin r, from a near-minimax polynomial whose relative error stays
// below 2^-35, so the double result rounds to the correct float or its neighbour. Lanes beyond
// |x| = 2^20, infinities and NaN take the double-precision library sine instead.
using DoubleLanes = double __attribute__((vector_size(32)));

inline FloatLanes sineLanes(FloatLanes x) noexcept
{
    constexpr double inversePi = 0x1.45f306dc9c883p-2;
    constexpr double piHead = 0x1.921fb54400000p+1;
    constexpr double piTail = 0x1.0b4611a626331p-33;
    // Adding and taking away 1.5 * 2^52 rounds to the nearest integer.
    constexpr double roundingShift = 0x1.8p52;
    constexpr float reducedLimit = 0x1p20f;

    const DoubleLanes xd = __builtin_convertvector(x, DoubleLanes);
    const DoubleLanes k = (xd * inversePi + roundingShift) - roundingShift;
    const DoubleLanes r = (xd - k * piHead) - k * piTail;
    const DoubleLanes z = r * r;
    // r times (1 + ...) rather than r plus r times (...): a zero keeps its sign.
    const DoubleLanes sinR = r
                           * (1.0
                              + z
                                    * (-0x1.555555494e857p-3
                                       + z * (0x1.11110cbf4b056p-7
                                              + z * (-0x1.a017fd0d9e02cp-13 + z * (0x1.7174bb222d8d9p-19 + z * -0x1.9ac1e1670c8b4p-26)))));
    const FloatLanes sinF = __builtin_convertvector(sinR, FloatLanes);

    // Odd k flips the sign. The parity is taken on 32-bit lanes, which SSE2 handles; |k| < 2^21
    // where it matters, so k converts to float exactly.
    const IntLanes kInt = __builtin_convertvector(__builtin_convertvector(k, FloatLanes), IntLanes);
    IntLanes bits;
    static_assert(sizeof(bits) == sizeof(sinF));
    __builtin_memcpy(&bits, &sinF, sizeof(sinF));
    bits ^= kInt << 31;
    FloatLanes result;
    __builtin_memcpy(&result, &bits, sizeof(bits));

    const IntLanes reduced = (x <= splat(reducedLimit)) & (x >= splat(-reducedLimit));
    if (! (reduced[0] & reduced[1] & reduced[2] & reduced[3])) [[unlikely]]
        for (int lane = 0; lane < laneCount; ++lane)
            if (reduced[lane] == 0)
                result[lane] = static_cast<float>(std::sin(static_cast<double>(x[lane])));
    return result;
}

// The same sine for one value: lane 0 of the four-lane form, so one voice alone and voices side
// by side compute identical samples.
inline float laneSine(float x) noexcept
{
    return sineLanes(splat(x))[0];
}

} // namespace kyv
