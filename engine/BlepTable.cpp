#include "engine/BlepTable.h"

#include "engine/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

namespace kyv
{

BlepTable::BlepTable()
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

    for (int j = 0; j < pointCount - 1; ++j)
    {
        const int from = j == stepPoint - 1 ? j - 1 : j;
        points[static_cast<size_t>(pointIndex(j))] = { data[j], data[from + 1] - data[from] };
    }
}

namespace
{

constexpr int lastPoint = BlepTable::pointCount - 2; // 65535: the last point with a right neighbour

// lookup on four values at once, without a branch: every lane computes what lookup computes.
FloatLanes lookupLanes(const BlepTable::Point* points, FloatLanes tau) noexcept
{
    const FloatLanes p = (tau + static_cast<float>(BlepTable::halfSpanSamples))
                       * static_cast<float>(BlepTable::pointsPerSample);
    const IntLanes inside = (p > -1.f) & (p < static_cast<float>(lastPoint + 1));
    const FloatLanes readable = inside ? p : splat(0.f);
    const IntLanes j = __builtin_convertvector(readable, IntLanes);
    const FloatLanes f = readable - __builtin_convertvector(j, FloatLanes);
    // pointIndex on every lane (j is 0 or more): fraction times 32 plus the sample.
    static_assert(BlepTable::pointsPerSample == 1 << 11 && 2 * BlepTable::halfSpanSamples == 1 << 5);
    const IntLanes place = ((j & (BlepTable::pointsPerSample - 1)) << 5) + (j >> 11);
    const auto point = [&](int lane) { return points[place[lane]]; };
    const FloatLanes value { point(0).value, point(1).value, point(2).value, point(3).value };
    const FloatLanes slope { point(0).slope, point(1).slope, point(2).slope, point(3).slope };
    return inside ? value + f * slope : splat(0.f);
}

// target[n] += source[n] for n < count, four slots at a time while four remain.
void addRun(float* target, const float* source, uint32_t count) noexcept
{
    uint32_t n = 0;
    for (; n + laneCount <= count; n += laneCount)
        storeLanes(target + n, loadLanes(target + n) + loadLanes(source + n));
    for (; n < count; ++n)
        target[n] += source[n];
}

} // namespace

float BlepTable::lookup(float tau) const noexcept
{
    const float p = (tau + static_cast<float>(halfSpanSamples)) * static_cast<float>(pointsPerSample);
    // Points truncate toward zero, so p in (-1, 0) still reads point 0; anything at or beyond
    // the ends (and a non-finite tau) reads 0.
    if (! (p > -1.f && p < static_cast<float>(lastPoint + 1)))
        return 0.f;

    const int j = static_cast<int>(p);
    const float f = p - static_cast<float>(j);
    const Point& point = points[static_cast<size_t>(pointIndex(j))];
    return point.value + f * point.slope;
}

const BlepTable& blepTable()
{
    // Nothing to destroy: a host may end its process while its audio thread still plays, and no
    // exit handler may free the table under a render that is reading it. Its memory is the
    // library's own, so it also goes when the library is unloaded.
    static_assert(std::is_trivially_destructible_v<BlepTable>);
    static const BlepTable table;
    return table;
}

void addBlep(BlepRing& corr, uint32_t index, float x, float amp) noexcept
{
    // The 32 residuals four at a time: their table reads overlap instead of each waiting on a
    // call and a branch.
    constexpr int span = 2 * BlepTable::halfSpanSamples;
    const BlepTable::Point* points = blepTable().points.data();
    std::array<float, span> residuals;
    for (int first = 0; first < span; first += laneCount)
    {
        const auto offset = [&](int lane) { return static_cast<float>(first + lane - BlepTable::halfSpanSamples); };
        const FloatLanes tau = FloatLanes { offset(0), offset(1), offset(2), offset(3) } + x;
        storeLanes(residuals.data() + first, amp * lookupLanes(points, tau));
    }

    // Added into the ring in at most two runs of neighbouring slots, the second from slot 0.
    const uint32_t start = (index - BlepTable::halfSpanSamples) & blepRingMask;
    const uint32_t firstRun = std::min<uint32_t>(span, blepRingSize - start);
    addRun(corr.data() + start, residuals.data(), firstRun);
    addRun(corr.data(), residuals.data() + firstRun, span - firstRun);
}

} // namespace kyv
