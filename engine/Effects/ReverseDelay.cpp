/*
 * Records the input into two rings and plays it backwards through two windowed heads. A head's
 * anchor marks where its grain starts, and its phase, from 0 to 1, how far back it has read. Each
 * sample reads both heads before recording, because their output is part of what is recorded. In a
 * silent run the clock moves the heads alone, and endSilent writes the result back.
 */
#include "engine/Effects/ReverseDelay.h"

#include "engine/MathConstants.h"
#include "engine/SyncBeats.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{
constexpr int32_t oneBeat = 9; // sync index of "1/4"
}

// 4.2f lies just below 4.2, so the ring is one sample short of 4.2 x sr at the usual rates.
ReverseDelay::ReverseDelay(float sr)
    : bufL(static_cast<std::size_t>(static_cast<int32_t>(4.2f * sr))),
      bufR(bufL.size()),
      length(static_cast<int32_t>(4.2f * sr)),
      sampleRate(sr)
{
    writes.reset(length);
}

float ReverseDelay::grainSamples(int32_t grain, float beatsPerSec) const noexcept
{
    const int32_t idx = grain <= 0 ? oneBeat : grain;
    // At 120 BPM, 2 beats per second, one beat gives 0.5 s, or 24000 samples at 48 kHz.
    float g = syncBeats(idx) / std::max(beatsPerSec, 0.3f) * sampleRate; // below 18 BPM counts as 18
    g = std::max(g, 0.05f * sampleRate);
    // While a head goes back one grain the write position goes forward one, so they end two grains
    // apart. At 0.45 that is 0.9 of the ring, and the head isn't overtaken by new recordings.
    g = std::min(g, 0.45f * static_cast<float>(length));
    return g;
}

void ReverseDelay::record(float l, float r) noexcept
{
    bufL[static_cast<std::size_t>(pos)] = l;
    bufR[static_cast<std::size_t>(pos)] = r;
    pos = (pos + 1) % length;
    writes.note(bitsOf(l) | bitsOf(r));
}

int32_t ReverseDelay::headPosition(double phase, int32_t anchor, float grainLength) const noexcept
{
    const auto k = static_cast<int32_t>(grainLength * static_cast<float>(phase));
    int32_t p = anchor - k;
    // Wraps a read that goes back past the ring's start: with a length of 1000, anchor 100 and k
    // 300 give -200, then 800.
    while (p < 0)
        p += length;
    return p;
}

ReverseDelay::HeadOut ReverseDelay::readHead(double& phase, int32_t& anchor, int32_t& readPos, float grainLength, double inc) noexcept
{
    const int32_t p = headPosition(phase, anchor, grainLength);
    readPos = p;
    const float s = std::sin(pi * static_cast<float>(phase));
    // The window is 0 at both ends of the grain, which hides the anchor's jump.
    const float win = s * s;
    const HeadOut out { bufL[static_cast<std::size_t>(p)] * win, bufR[static_cast<std::size_t>(p)] * win };
    // pos has not moved on yet, so a head that restarts here is anchored at the slot this sample's
    // record call will fill.
    advanceHead(phase, anchor, pos, inc);
    return out;
}

void ReverseDelay::process(float& l, float& r, const Settings& s, float beatsPerSec) noexcept
{
    if (!(s.mix > 0.f))
    {
        record(l, r);
        return;
    }
    const float g = grainSamples(s.grain, beatsPerSec);
    const double inc = 1.0 / static_cast<double>(g);

    const HeadOut h1 = readHead(phase1, anchor1, lastRead1, g, inc);
    const HeadOut h2 = readHead(phase2, anchor2, lastRead2, g, inc);
    const float outL = h1.l + h2.l;
    const float outR = h1.r + h2.r;

    // The windows sum to 1, so the heads together are no louder than the loudest sample they read;
    // at 0.85 or less the repeats die away.
    const float fb = std::clamp(s.feedback, 0.f, 0.85f);
    record(l + fb * outL, r + fb * outR);

    l += s.mix * outL;
    r += s.mix * outR;
}

ReverseDelay::Clock ReverseDelay::silentClock(const Settings& s, float beatsPerSec) const noexcept
{
    const bool heads = s.mix > 0.f;
    const double inc = heads ? 1.0 / static_cast<double>(grainSamples(s.grain, beatsPerSec)) : 0.0;
    return { phase1, phase2, anchor1, anchor2, pos, length, inc, heads };
}

void ReverseDelay::endSilent(int32_t count, const Clock& clock, const Settings& s, float beatsPerSec) noexcept
{
    // Without a tick the clock's last phases and anchors are still their defaults and must not
    // replace the real read positions.
    if (count <= 0)
        return;
    if (! clock.heads)
    {
        // The clock leaves pos alone when the heads stand still, so the whole run is added here,
        // in 64 bits to keep the sum from overflowing.
        pos = static_cast<int32_t>((static_cast<int64_t>(pos) + count) % length);
        return;
    }
    pos = clock.pos;
    const float g = grainSamples(s.grain, beatsPerSec);
    // readHead reads before it advances, so the last sample's positions come from the phases
    // before the final tick.
    lastRead1 = headPosition(clock.lastPhase1, clock.lastAnchor1, g);
    lastRead2 = headPosition(clock.lastPhase2, clock.lastAnchor2, g);
    phase1 = clock.phase1;
    anchor1 = clock.anchor1;
    phase2 = clock.phase2;
    anchor2 = clock.anchor2;
}

void ReverseDelay::clearRecentNonFinite() noexcept
{
    // pos is already one past the latest write; adding length first keeps the result from going
    // negative when pos is 0.
    const int32_t lastWrite = (pos + length - 1) % length;
    for (const int32_t i : { lastWrite, lastRead1, lastRead2 })
        for (RingStorage* ring : { &bufL, &bufR })
        {
            float& x = (*ring)[static_cast<std::size_t>(i)];
            if (!std::isfinite(x))
                x = 0.f;
        }
}

} // namespace kyv
