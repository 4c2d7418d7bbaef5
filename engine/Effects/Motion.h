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

    // The depth and the LFO of a silent motion stage, stepped a sample at a time beside the
    // other stages' clocks while +0 runs through.
    struct Clock
    {
        float phase;
        float depth;
        float step;
        float depthTarget;
        bool settled = false; // the last step left the depth as it was, and so will every later one

        // Whether ticks move anything: a settled depth at which the LFO stands still does not.
        bool ticks() const noexcept { return ! settled || running(depthTarget, depth); }

        void tick() noexcept
        {
            if (! settled)
            {
                const float before = depth;
                depth += (depthTarget - depth) * 0.0005f;
                settled = bitsOf(depth) == bitsOf(before);
            }
            if (running(depthTarget, depth))
                advanceLfo(phase, step);
        }
    };

    Clock silentClock(float rateHz, float depthTarget) const noexcept;

    // The end of `count` samples of +0 through a silent motion stage, its clock ticked `count`
    // times: only the depth, the LFO and the write positions have moved.
    void endSilent(int32_t count, const Clock& clock) noexcept;

    bool holdsNonFinite() const noexcept;
    void clearRecentNonFinite() noexcept;
    void clear() noexcept;

    DelayLine a, b; // fed with left and right
    float phase = 0.f;
    float depth = 0.f; // smoothed

private:
    // Whether the LFO moves, at a depth of `smoothed` going toward depthTarget.
    static bool running(float depthTarget, float smoothed) noexcept { return depthTarget > 0.f || smoothed >= 1e-5f; }

    // One sample of an LFO at lfoPhase, `step` cycles on.
    static void advanceLfo(float& lfoPhase, float step) noexcept
    {
        lfoPhase += step;
        if (lfoPhase >= 1.f)
            lfoPhase -= 1.f;
    }

    ZeroRun writes;
    float sampleRate;
};

} // namespace kyv
