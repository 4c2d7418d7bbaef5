#pragma once

#include "engine/DelayLine.h"

namespace kyv
{

// A slow stereo rotation through two short modulated delays, with a slight level dip. The depth
// is smoothed, so the effect fades out after its depth goes to 0 instead of stopping dead; the
// lines are fed every sample, active or not.
class Motion
{
public:
    explicit Motion(float sampleRate);

    void process(float& l, float& r, float rateHz, float depthTarget) noexcept;

    // True when both rings hold +0 only: +0 in then gives +0 out and leaves them so.
    bool silent() const noexcept { return writes.full(); }

    // `count` samples of +0 through a silent motion stage: only the depth, the LFO and the write
    // positions move.
    void skipSilent(int32_t count, float rateHz, float depthTarget) noexcept;

    bool holdsNonFinite() const noexcept;
    void clearRecentNonFinite() noexcept;
    void clear() noexcept;

    DelayLine a, b; // fed with left and right
    float phase = 0.f;
    float depth = 0.f; // smoothed

private:
    bool running(float depthTarget) const noexcept { return depthTarget > 0.f || depth >= 1e-5f; }
    // One sample of the LFO, `step` cycles on.
    void advanceLfo(float step) noexcept
    {
        phase += step;
        if (phase >= 1.f)
            phase -= 1.f;
    }

    ZeroRun writes;
    float sampleRate;
};

} // namespace kyv
