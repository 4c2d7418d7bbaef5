#pragma once

#include "engine/Effects/Shelf.h"

namespace kyv
{

// Warmth (a 140 Hz low shelf) and air (a 6 kHz high shelf) on both channels. With both gains at
// exactly 0 dB the stage is bypassed and the shelves keep their states.
class ToneShelves
{
public:
    explicit ToneShelves(float sampleRate) noexcept
        : warmthW(879.645996f / sampleRate), airW(37699.1133f / sampleRate) {}

    void process(float& left, float& right, float warmthDb, float airDb) noexcept
    {
        if (bypassed(warmthDb, airDb))
            return;
        setGains(warmthDb, airDb);
        left = airL.process(warmthL.process(left));
        right = airR.process(warmthR.process(right));
    }

    // True when +0 in gives +0 out and leaves the shelves as they are. Takes the gains'
    // coefficients first, as processing does.
    bool silent(float warmthDb, float airDb) noexcept
    {
        if (bypassed(warmthDb, airDb))
            return true;
        setGains(warmthDb, airDb);
        return warmthL.staysSilent() && warmthR.staysSilent() && airL.staysSilent() && airR.staysSilent();
    }

    bool holdsNonFinite() const noexcept
    {
        return warmthL.holdsNonFinite() || warmthR.holdsNonFinite() || airL.holdsNonFinite() || airR.holdsNonFinite();
    }

    void clear() noexcept
    {
        warmthL.clear();
        warmthR.clear();
        airL.clear();
        airR.clear();
    }

    Shelf warmthL, warmthR, airL, airR;

private:
    static bool bypassed(float warmthDb, float airDb) noexcept { return warmthDb == 0.f && airDb == 0.f; }

    void setGains(float warmthDb, float airDb) noexcept
    {
        warmthL.setGain(warmthDb, Shelf::Kind::low, warmthW);
        warmthR.setGain(warmthDb, Shelf::Kind::low, warmthW);
        airL.setGain(airDb, Shelf::Kind::high, airW);
        airR.setGain(airDb, Shelf::Kind::high, airW);
    }

    float warmthW; // 2 pi 140 Hz / sr
    float airW;    // 2 pi 6000 Hz / sr
};

} // namespace kyv
