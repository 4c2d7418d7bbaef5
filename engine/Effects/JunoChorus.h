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

    // `count` samples of +0 through a silent chorus: only the LFO and the write positions move.
    void skipSilent(int32_t count, int32_t mode) noexcept;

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
