#pragma once

#include "engine/FloatLanes.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace kyv
{

// Tangent of four floats at once, for the state-variable filters' prewarped coefficient: a cutoff
// that an LFO or an envelope moves takes a tangent per voice and oversampled sample, and the C
// library's tanf, one value at a time, took about a tenth of such sounds' time. Every result is
// the correctly rounded tangent or its neighbouring float (within 1 ulp of the correctly rounded
// value) for |x| up to 1.5, which holds every coefficient angle the filters take (pi times at most
// 0.45 of the rate, over the rate). The filters use only this tangent, alone or side by side, so a
// voice sounds the same whichever lanes it runs in.
//
// Each lane's sine and cosine come from their Taylor series in double precision, to the x^15 and
// x^16 terms, whose remainders stay below 2^-35 of the result for |x| <= 1.5; their quotient then
// rounds to the correct float or its neighbour. Lanes beyond 1.5, and NaN, take the C library's
// tanf instead.
inline FloatLanes tangentLanes(FloatLanes x) noexcept
{
    using DoubleLanes = double __attribute__((vector_size(32)));
    constexpr float polynomialLimit = 1.5f;
    // The series' coefficients, (-1)^k / (2k + 1)! and (-1)^k / (2k)!.
    constexpr std::array<double, 8> sineTerms { 1.0,           -1.0 / 6.0,          1.0 / 120.0,
                                                -1.0 / 5040.0, 1.0 / 362880.0,      -1.0 / 39916800.0,
                                                1.0 / 6227020800.0, -1.0 / 1307674368000.0 };
    constexpr std::array<double, 9> cosineTerms { 1.0,
                                                  -1.0 / 2.0,
                                                  1.0 / 24.0,
                                                  -1.0 / 720.0,
                                                  1.0 / 40320.0,
                                                  -1.0 / 3628800.0,
                                                  1.0 / 479001600.0,
                                                  -1.0 / 87178291200.0,
                                                  1.0 / 20922789888000.0 };
    const DoubleLanes xd = __builtin_convertvector(x, DoubleLanes);
    const DoubleLanes z = xd * xd;
    // Both series as c[0] + z (c[1] + z (c[2] + ...)).
    // Unrolled, so that the sums stay in registers.
    DoubleLanes sineSeries = DoubleLanes {} + sineTerms.back();
#pragma GCC unroll 8
    for (std::size_t k = sineTerms.size() - 1; k-- > 0;)
        sineSeries = sineTerms[k] + z * sineSeries;
    DoubleLanes cosine = DoubleLanes {} + cosineTerms.back();
#pragma GCC unroll 8
    for (std::size_t k = cosineTerms.size() - 1; k-- > 0;)
        cosine = cosineTerms[k] + z * cosine;
    FloatLanes result = __builtin_convertvector(xd * sineSeries / cosine, FloatLanes);

    const IntLanes inside = (x <= splat(polynomialLimit)) & (x >= splat(-polynomialLimit));
    if (! (inside[0] & inside[1] & inside[2] & inside[3])) [[unlikely]]
        for (int lane = 0; lane < laneCount; ++lane)
            if (inside[lane] == 0)
                result[lane] = std::tan(x[lane]);
    return result;
}

// The same tangent for one value: lane 0 of the four-lane form, so one filter alone and filters
// side by side compute identical samples.
inline float laneTangent(float x) noexcept
{
    return tangentLanes(splat(x))[0];
}

} // namespace kyv
