#pragma once

#include "engine/DelayLine.h"

#include <cstdint>

namespace kyv
{

// Bucket-brigade style chorus on the mono sum. Mode (bits): 1 "I", 2 "II", 3 "I+II"; 0 bypasses
// the stage entirely (nothing written, the LFO stands still). A switched-on chorus also narrows
// the dry signal to mono: its output is 0.75 x (mono + filtered wet) per side.
class JunoChorus
{
public:
    explicit JunoChorus(float sampleRate);

    void process(float& l, float& r, int32_t mode) noexcept;

    // True when the rings and filters hold +0 only: +0 in then gives +0 out and leaves them so.
    bool silent() const noexcept { return writes.full() && isPositiveZero(lpL) && isPositiveZero(lpR); }

    // The LFO of a silent chorus, stepped a sample at a time beside the other stages' clocks
    // while +0 runs through; a bypassed chorus's stands still.
    struct Clock
    {
        float phase;
        float step;
        bool on;

        bool ticks() const noexcept { return on; }

        void tick() noexcept
        {
            if (! on)
                return;
            phase += step;
            if (phase >= 1.f)
                phase -= 1.f;
        }
    };

    Clock silentClock(int32_t mode) const noexcept;

    // The end of `count` samples of +0 through a silent chorus, its clock ticked `count` times:
    // only the LFO and the write positions have moved.
    void endSilent(int32_t count, const Clock& clock) noexcept;

    bool holdsNonFinite() const noexcept;
    void clearRecentNonFinite() noexcept;
    void clear() noexcept;

    DelayLine left, right;
    float phase = 0.f; // triangle LFO, 0..1
    float lpL = 0.f, lpR = 0.f;

private:
    ZeroRun writes;
    float lpCoef;      // one-pole at 7500 Hz on the wet signal
    float sampleRate;
};

} // namespace kyv
