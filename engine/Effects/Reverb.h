#pragma once

#include "engine/DelayLine.h"
#include "engine/FloatLanes.h"

#include <array>

namespace kyv
{

// A 25 ms pre-delay into an eight-line feedback delay network: the lines are slowly modulated by
// rotating phasors, mixed by a Householder reflection, damped at 6 kHz, and the even lines are
// heard on the left, the odd ones on the right. A mix of 0 or less bypasses it and freezes it.
class Reverb
{
public:
    static constexpr int lineCount = 8;

    explicit Reverb(float sampleRate);

    void process(float& l, float& r, float mix, float size) noexcept;

    // True when +0 in gives +0 out and leaves the reverb as it is: bypassed, or only +0 in its
    // lines and damping filters.
    bool silent(float mix) const noexcept;

    // The LFO phasors of a silent reverb, four lines to a set of lanes, turned a sample at a time
    // beside the other stages' clocks while +0 runs through; a bypassed reverb's stand still.
    struct Clock
    {
        FloatLanes cosLow, cosHigh, sinLow, sinHigh;
        FloatLanes stepCosLow, stepCosHigh, stepSinLow, stepSinHigh;
        bool on;

        bool ticks() const noexcept { return on; }

        // Every lane the same single-precision steps as a line alone.
        void tick() noexcept
        {
            if (! on)
                return;
            const FloatLanes cLow = cosLow * stepCosLow - sinLow * stepSinLow;
            const FloatLanes cHigh = cosHigh * stepCosHigh - sinHigh * stepSinHigh;
            sinLow = sinLow * stepCosLow + cosLow * stepSinLow;
            sinHigh = sinHigh * stepCosHigh + cosHigh * stepSinHigh;
            cosLow = cLow;
            cosHigh = cHigh;
        }
    };

    Clock silentClock(float mix) const noexcept;

    // The end of `count` samples of +0 through a silent reverb, its clock ticked `count` times:
    // only the LFO phasors and the write positions have moved.
    void endSilent(int32_t count, const Clock& clock) noexcept;

    // Pulls the LFO phasors back to unit length against rounding drift.
    void renormalise() noexcept;

    bool holdsNonFinite() const noexcept;
    void clearRecentNonFinite() noexcept;
    void clear() noexcept;

    std::array<DelayLine, lineCount> lines;
    std::array<float, lineCount> len {};   // base delay of each line, samples
    std::array<float, lineCount> damp {};
    std::array<float, lineCount> lfoC {}, lfoS {};
    std::array<float, lineCount> stepC {}, stepS {};
    DelayLine pre;

private:
    int32_t longestRing() const noexcept;
    // Turns every line's LFO phasor by one step.
    void rotatePhasors() noexcept;

    // The phasors' clock, turned by nothing yet; on: whether ticks turn it.
    Clock phasorClock(bool on) const noexcept;
    void setPhasors(const Clock& clock) noexcept;

    ZeroRun writes; // over the pre-delay and every line
    float sampleRate;
    float dampCoef;
    float lfoDepth; // 0.6 ms, in samples
};

} // namespace kyv
