#include "engine/WtOsc.h"

#include "engine/Bounded.h"
#include "engine/WaveBank.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{

constexpr float maxInc = 0.45f;
constexpr float levelRefInc = 1.0e-6f;     // floor of the increment in the level choice
constexpr float bandEdge = 0.42f;          // highest harmonic kept below this many cycles/sample
constexpr float maxLevelPosition = 6.999f; // keeps the upper level of the pair inside the bank

inline float lerp(float a, float b, float f) noexcept
{
    return a + f * (b - a);
}

} // namespace

float WtOsc::tick(float inc, int table, float pos) noexcept
{
    const WaveBank& bank = waveBank();

    if (! std::isfinite(inc))
        inc = 0.f;
    inc = std::fmin(std::fmax(inc, 0.f), maxInc);
    if (! (phase >= 0.f && phase < 1.f))
        phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.f;

    const int lastTable = static_cast<int>(bank.tables.size()) - 1;
    const int ti = table < 0 ? 0 : (table > lastTable ? lastTable : table);

    // Level pair k, k + 1: each doubling of the pitch moves one level up, so that every
    // harmonic of level k stays below the band edge.
    const float level = bounded(std::log2(512.f * std::fmax(inc, levelRefInc) / bandEdge) + 1.f, 0.f, maxLevelPosition);
    const int k = static_cast<int>(level);
    const float lf = level - static_cast<float>(k);

    const float framePos = bounded(pos, 0.f, 1.f) * static_cast<float>(WaveBank::frameCount - 1);
    const int f0 = std::min(static_cast<int>(framePos), WaveBank::frameCount - 2);
    const float ff = framePos - static_cast<float>(f0);

    const float x = static_cast<float>(WaveBank::frameLength) * phase;
    const int whole = static_cast<int>(x);
    const int s0 = whole & (WaveBank::frameLength - 1);
    const int s1 = (whole + 1) & (WaveBank::frameLength - 1);
    const float sf = x - std::floor(x);

    float next = phase + inc;
    if (next >= 1.f)
        next -= 1.f;
    phase = next;

    const float* data = bank.tables[static_cast<size_t>(ti)].data.data();
    auto at = [data](int lv, int fr, int s) {
        return data[lv * WaveBank::levelStride + fr * WaveBank::frameLength + s];
    };
    auto frameSample = [&](int lv, int fr) { return lerp(at(lv, fr, s0), at(lv, fr, s1), sf); };
    auto levelSample = [&](int lv) { return lerp(frameSample(lv, f0), frameSample(lv, f0 + 1), ff); };
    return lerp(levelSample(k), levelSample(k + 1), lf);
}

} // namespace kyv
