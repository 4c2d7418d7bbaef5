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

    // `count` samples of +0 through a silent reverb: only the LFO phasors and the write positions
    // move.
    void skipSilent(int32_t count, float mix) noexcept;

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
    // Turns every line's LFO phasor by one step, or by `count` steps.
    void rotatePhasors() noexcept;
    void rotatePhasors(int32_t count) noexcept;

    ZeroRun writes; // over the pre-delay and every line
    float sampleRate;
    float dampCoef;
    float lfoDepth; // 0.6 ms, in samples
};

} // namespace kyv
