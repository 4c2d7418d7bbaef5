#pragma once

#include "engine/RingStorage.h"
#include "engine/Silence.h"

#include <cstdint>
#include <vector>

namespace kyv
{

// Reverse echo: the last 4.2 s are recorded continuously into two rings, and two read heads half
// a grain apart play tempo-synced grains backwards, each under a sin^2 window; the two windows
// sum to 1. The rings are not a power of two long, so they wrap by modulo.
class ReverseDelay
{
public:
    explicit ReverseDelay(float sampleRate);

    struct Settings
    {
        float mix;        // 0 or less: record only, the heads stand still
        float feedback;
        int32_t grain;    // sync-length index; 0 or less means one beat
    };

    void process(float& l, float& r, const Settings& s, float beatsPerSec) noexcept;

    // True when both rings hold +0 only: +0 in then gives +0 out and leaves them so.
    bool silent() const noexcept { return writes.full(); }

    // The heads and the write position of a silent echo, stepped a sample at a time beside the
    // other stages' clocks while +0 runs through. The heads read only +0, so only where they
    // stand matters; with the mix at 0 or less they stand still.
    struct Clock
    {
        double phase1, phase2;
        int32_t anchor1, anchor2;
        int32_t pos;
        int32_t length;
        double inc;      // head phase per sample
        bool heads;      // the heads move
        double lastPhase1 = 0.0, lastPhase2 = 0.0; // the heads before the latest step
        int32_t lastAnchor1 = 0, lastAnchor2 = 0;

        // Whether ticks move anything: without the heads the write position moves at the end.
        bool ticks() const noexcept { return heads; }

        void tick() noexcept
        {
            if (! heads)
                return;
            lastPhase1 = phase1;
            lastAnchor1 = anchor1;
            lastPhase2 = phase2;
            lastAnchor2 = anchor2;
            advanceHead(phase1, anchor1, pos, inc);
            advanceHead(phase2, anchor2, pos, inc);
            pos = pos + 1 == length ? 0 : pos + 1;
        }
    };

    Clock silentClock(const Settings& s, float beatsPerSec) const noexcept;

    // The end of `count` samples of +0 through a silent echo, its clock ticked `count` times: the
    // heads and the write position have moved, and the heads' read positions are those of the
    // last sample.
    void endSilent(int32_t count, const Clock& clock, const Settings& s, float beatsPerSec) noexcept;

    // Grain length in samples for a sync index and tempo, clamped to [0.05 s, 0.45 x length].
    float grainSamples(int32_t grain, float beatsPerSec) const noexcept;

    // Zeroes whichever of the samples written, or read by the heads, in the latest sample is not
    // finite: a bad sample is removed when a head meets it, without scanning the whole rings.
    void clearRecentNonFinite() noexcept;

    RingStorage bufL, bufR;
    int32_t pos = 0;
    int32_t length;
    double phase1 = 0.0, phase2 = 0.5;
    int32_t anchor1 = 0, anchor2 = 0;
    int32_t lastRead1 = 0, lastRead2 = 0; // ring positions the heads read in the latest sample

private:
    struct HeadOut { float l, r; };
    HeadOut readHead(double& phase, int32_t& anchor, int32_t& readPos, float grainLength, double inc) noexcept;
    // Where a head reads at its phase: `grainLength x phase` samples before its anchor.
    int32_t headPosition(double phase, int32_t anchor, float grainLength) const noexcept;
    // Moves a head on by one sample; at the end of its grain it jumps to the newest recording,
    // at the write position writePos.
    static void advanceHead(double& headPhase, int32_t& headAnchor, int32_t writePos, double inc) noexcept
    {
        headPhase += inc;
        if (headPhase >= 1.0)
        {
            headPhase -= 1.0;
            headAnchor = writePos;
        }
    }
    void record(float l, float r) noexcept;

    ZeroRun writes;

    float sampleRate;
};

} // namespace kyv
