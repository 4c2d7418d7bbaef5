#include "engine/BlepTable.h"

#include <cmath>
#include <numbers>

namespace kyv
{

BlepTable::BlepTable() : data(paddedSize, 0.f)
{
    // Windowed sinc (cut-off at 0.8 of Nyquist, Blackman window over +-16 samples), integrated
    // into a band-limited step; the ideal step, counted from the step point on, is subtracted.
    constexpr double pi = std::numbers::pi;
    constexpr double cutoff = 0.8;
    constexpr double span = halfSpanSamples;

    std::vector<double> impulse(pointCount);
    double sum = 0.0;
    for (int j = 0; j < pointCount; ++j)
    {
        const double a = static_cast<double>(j - stepPoint) / pointsPerSample;
        const double sinc = a == 0.0 ? cutoff : std::sin(cutoff * pi * a) / (pi * a);
        const double window = 0.42 + 0.5 * std::cos(pi * a / span) + 0.08 * std::cos(2.0 * pi * a / span);
        impulse[j] = window * sinc;
        sum += impulse[j];
    }

    double total = 0.0;
    for (int j = 0; j < pointCount; ++j)
    {
        total += impulse[j] / sum;
        const double idealStep = j >= stepPoint ? 1.0 : 0.0;
        data[j] = static_cast<float>(total - idealStep);
    }
    data[pointCount] = 0.f;
}

float BlepTable::lookup(float tau) const noexcept
{
    constexpr int lastPoint = pointCount - 2; // 65535: the last point with a right neighbour
    const float p = (tau + static_cast<float>(halfSpanSamples)) * static_cast<float>(pointsPerSample);
    // Points truncate toward zero, so p in (-1, 0) still reads point 0; anything at or beyond
    // the ends (and a non-finite tau) reads 0.
    if (! (p > -1.f && p < static_cast<float>(lastPoint + 1)))
        return 0.f;

    const int j = static_cast<int>(p);
    const float f = p - static_cast<float>(j);
    if (j == stepPoint - 1)
    {
        // Just before the step: continue the slope of the interval before it so that the
        // interpolation never reaches across the jump.
        return data[j] + f * (data[j] - data[j - 1]);
    }
    return data[j] + f * (data[j + 1] - data[j]);
}

const BlepTable& blepTable()
{
    static const BlepTable tb;
    return tb;
}

void addBlep(BlepRing& corr, uint32_t index, float x, float amp) noexcept
{
    const BlepTable& table = blepTable();
    for (int i = -BlepTable::halfSpanSamples; i < BlepTable::halfSpanSamples; ++i)
        corr[(index + static_cast<uint32_t>(i)) & blepRingMask] += amp * table.lookup(static_cast<float>(i) + x);
}

} // namespace kyv
