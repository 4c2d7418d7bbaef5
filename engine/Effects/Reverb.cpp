/*
 * Feeds the mono sum through a pre-delay into eight lines that feed back into one another, and
 * adds their outputs to the dry pair. Each processed sample turns the LFO phasors, reads all the
 * lines and only then writes them, so that the mix uses outputs from one moment. The normal and
 * the silent path turn the phasors through the same Clock::tick, which keeps their results alike.
 * Since the phasors turn by repeated multiplication, their length drifts until renormalise is
 * called.
 */
#include "engine/Effects/Reverb.h"

#include "engine/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{
// Base times of the eight lines, seconds, before the 1.6 stretch.
constexpr std::array<float, Reverb::lineCount> baseTimes {
    0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0533f, 0.0617f, 0.0683f, 0.0751f,
};
constexpr float preDelaySec = 0.025f;
constexpr float injection = 0.35f; // pre-delayed input into each line, sign alternating
} // namespace

Reverb::Reverb(float sr)
    : sampleRate(sr), dampCoef(1.f - std::exp(-37699.1133f / sr)), lfoDepth(0.0006f * sr)
{
    for (int i = 0; i < lineCount; ++i)
    {
        const auto n = static_cast<std::size_t>(i);
        // The first line is 0.0297 x 48000 x 1.6, about 2281 samples, at 48 kHz. The 10 ms added
        // to its ring leaves room for the LFO's swing of 0.6 ms either way.
        len[n] = baseTimes[n] * sr * 1.6f;
        lines[n].prepare(static_cast<int32_t>(len[n] + 0.01f * sr) + 4);
        // From 0.3 Hz on the first line to 0.79 Hz on the last. The start angles lie one radian
        // apart, so the lines don't swing together.
        const float w = (0.3f + 0.07f * static_cast<float>(i)) * twoPi / sr;
        stepC[n] = std::cos(w);
        stepS[n] = std::sin(w);
        lfoC[n] = std::cos(static_cast<float>(i));
        lfoS[n] = std::sin(static_cast<float>(i));
    }
    pre.prepare(static_cast<int32_t>(0.1f * sr) + 4);
    writes.reset(longestRing());
}

// The zero run has to span the longest ring; a shorter one could report silence while old sound
// was still in a longer line.
int32_t Reverb::longestRing() const noexcept
{
    int32_t longest = pre.length();
    for (const DelayLine& line : lines)
        longest = std::max(longest, line.length());
    return longest;
}

void Reverb::rotatePhasors() noexcept
{
    Clock clock = phasorClock(true);
    clock.tick();
    setPhasors(clock);
}

Reverb::Clock Reverb::phasorClock(bool on) const noexcept
{
    // Two sets of lanes must cover the arrays exactly, as the loads and stores here and in
    // setPhasors take just a low and a high half.
    static_assert(lineCount == 2 * laneCount);
    return { loadLanes(lfoC.data()),  loadLanes(lfoC.data() + laneCount),  loadLanes(lfoS.data()),
             loadLanes(lfoS.data() + laneCount),  loadLanes(stepC.data()), loadLanes(stepC.data() + laneCount),
             loadLanes(stepS.data()), loadLanes(stepS.data() + laneCount), on };
}

void Reverb::setPhasors(const Clock& clock) noexcept
{
    storeLanes(lfoC.data(), clock.cosLow);
    storeLanes(lfoC.data() + laneCount, clock.cosHigh);
    storeLanes(lfoS.data(), clock.sinLow);
    storeLanes(lfoS.data() + laneCount, clock.sinHigh);
}

void Reverb::process(float& l, float& r, float mix, float size) noexcept
{
    if (!(mix > 0.f))
        return;

    const float input = (l + r) * 0.5f;
    pre.write(input);
    const float x = pre.readLinear(static_cast<float>(pre.pos) - preDelaySec * sampleRate);

    rotatePhasors();
    std::array<float, lineCount> o;
    for (std::size_t i = 0; i < lineCount; ++i)
        o[i] = lines[i].readLinear(static_cast<float>(lines[i].pos) - (len[i] + lfoDepth * lfoS[i]));

    // A quarter of the sum is 2/8 of it, which makes o - h a reflection that keeps the energy: a
    // lone 1 becomes 0.75 and seven times -0.25, whose squares still add up to 1.
    const float h = (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]) * 0.25f;
    // Between 0.8 and 0.97, always below 1, so the tail dies away at any size; 0.5 gives 0.885.
    const float fb = 0.8f + 0.17f * std::clamp(size, 0.f, 1.f);
    uint32_t written = bitsOf(input);
    for (std::size_t i = 0; i < lineCount; ++i)
    {
        const float v = (o[i] - h) * fb;
        damp[i] += dampCoef * (v - damp[i]);
        const float into = i % 2 == 0 ? damp[i] - injection * x : damp[i] + injection * x;
        lines[i].write(into);
        written |= bitsOf(into);
    }
    writes.note(written);

    // Taken from the line outputs before feedback and damping. Even at a mix of 1 half of the dry
    // signal remains.
    const float wetL = o[0] + o[2] + o[4] + o[6];
    const float wetR = o[1] + o[3] + o[5] + o[7];
    l = l * (1.f - 0.5f * mix) + 0.6f * mix * wetL;
    r = r * (1.f - 0.5f * mix) + 0.6f * mix * wetR;
}

bool Reverb::silent(float mix) const noexcept
{
    if (!(mix > 0.f))
        return true;
    return writes.full() && std::all_of(damp.begin(), damp.end(), isPositiveZero);
}

Reverb::Clock Reverb::silentClock(float mix) const noexcept
{
    return phasorClock(mix > 0.f);
}

void Reverb::endSilent(int32_t count, const Clock& clock) noexcept
{
    if (! clock.on)
        return;
    setPhasors(clock);
    pre.skip(count);
    for (DelayLine& line : lines)
        line.skip(count);
}

// Scales cosine and sine alike, so the LFO keeps its angle: a phasor grown to length 1.01 is
// multiplied by about 0.99.
void Reverb::renormalise() noexcept
{
    for (std::size_t i = 0; i < lineCount; ++i)
    {
        const float inv = 1.f / std::sqrt(lfoC[i] * lfoC[i] + lfoS[i] * lfoS[i]);
        lfoC[i] *= inv;
        lfoS[i] *= inv;
    }
}

bool Reverb::holdsNonFinite() const noexcept
{
    // The phasors need no check, as no audio ever enters them; the rings are dealt with by
    // clearRecentNonFinite.
    for (std::size_t i = 0; i < lineCount; ++i)
        if (!std::isfinite(damp[i]))
            return true;
    return false;
}

void Reverb::clearRecentNonFinite() noexcept
{
    pre.clearLastIfNonFinite();
    for (DelayLine& line : lines)
        line.clearLastIfNonFinite();
}

// The phasors keep their angles, since they hold no sound.
void Reverb::clear() noexcept
{
    pre.clear();
    for (DelayLine& line : lines)
        line.clear();
    writes.reset(longestRing());
    damp.fill(0.f);
}

} // namespace kyv
