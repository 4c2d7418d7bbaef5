#include "engine/WtOsc.h"

#include <algorithm>

namespace kyv
{

namespace
{

constexpr float levelRefInc = 1.0e-6f;     // floor of the increment in the level choice
constexpr float bandEdge = 0.42f;          // highest harmonic kept below this many cycles/sample
constexpr float maxLevelPosition = 6.999f; // keeps the upper level of the pair inside the bank

} // namespace

WtFrames WtFrames::of(int table, float pos) noexcept
{
    const WaveBank& bank = waveBank();
    const int lastTable = static_cast<int>(bank.tables.size()) - 1;
    const int ti = table < 0 ? 0 : (table > lastTable ? lastTable : table);

    const float framePos = bounded(pos, 0.f, 1.f) * static_cast<float>(WaveBank::frameCount - 1);
    const int f0 = std::min(static_cast<int>(framePos), WaveBank::frameCount - 2);
    return { bank.tables[static_cast<size_t>(ti)].data.data() + f0 * WaveBank::frameLength,
             framePos - static_cast<float>(f0) };
}

// Level pair k, k + 1: each doubling of the pitch moves one level up, so that every harmonic of
// level k stays below the band edge.
void WtOsc::chooseLevel(float inc) noexcept
{
    const float level = bounded(std::log2(512.f * std::fmax(inc, levelRefInc) / bandEdge) + 1.f, 0.f, maxLevelPosition);
    const int k = static_cast<int>(level);
    levelInc = inc;
    levelOffset = k * WaveBank::levelStride;
    levelFraction = level - static_cast<float>(k);
}

} // namespace kyv
