#pragma once

#include "engine/DelayLine.h"

namespace kyv
{

// Ping-pong delay: line A takes the mono input plus B's feedback and is heard on the left; line B
// takes A's filtered output times the feedback and is heard on the right. Each pass is low-passed
// at 3800 Hz once more. A mix of 0 or less bypasses it and freezes both lines.
class StereoDelay
{
public:
    explicit StereoDelay(float sampleRate);

    void process(float& l, float& r, float mix, float timeSec, float feedback) noexcept;

    // True when +0 in gives +0 out and leaves the delay as it is: bypassed, or only +0 in its
    // rings and filters.
    bool silent(float mix) const noexcept
    {
        return !(mix > 0.f) || (writes.full() && isPositiveZero(lpA) && isPositiveZero(lpB));
    }

    // `count` samples of +0 through a silent delay: only the write positions move.
    void skipSilent(int32_t count, float mix) noexcept;

    bool holdsNonFinite() const noexcept;
    void clearRecentNonFinite() noexcept;
    void clear() noexcept;

    DelayLine a, b;
    float lpA = 0.f, lpB = 0.f;

private:
    ZeroRun writes;
    float lpCoef;
    float sampleRate;
};

} // namespace kyv
