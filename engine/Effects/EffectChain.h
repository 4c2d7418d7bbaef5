#pragma once

#include "engine/Effects/JunoChorus.h"
#include "engine/Effects/MultiDrive.h"
#include "engine/Effects/Motion.h"
#include "engine/Effects/Reverb.h"
#include "engine/Effects/ReverseDelay.h"
#include "engine/Effects/StereoDelay.h"
#include "engine/Effects/ToneShelves.h"
#include "engine/Effects/Wind.h"
#include "engine/Patch.h"

#include <cstdint>

namespace kyv
{

// The engine's fixed chain of global effects, run once per output sample after the decimator
// and the DC blocker: multidrive, shelves, chorus, motion, wind; ping-pong delay, reverse echo,
// reverb, volume, non-finite guard, soft clip. Every buffer is allocated by the constructor;
// processing allocates nothing.
class EffectChain
{
public:
    // Allocates every effect buffer for the output sample rate (the engine's construction path).
    explicit EffectChain(float sampleRate);

    // One output sample through all eleven stages. beat: the beat position of this sample;
    // beatsPerSec: the tempo; keyHeld: 1 while any voice is held (the wind layer's key gate).
    // A beat position or tempo that is not finite is replaced by the last finite one.
    // Returns true when the pair was not finite after the volume and has been silenced; the
    // effects' non-finite memories are cleared then, and the caller should clear its own
    // (the DC blocker's) so that one bad value cannot silence the engine for good.
    bool process(float& left, float& right, const Patch& patch, double beat, double beatsPerSec, int keyHeld) noexcept;

    // True when every stage would turn +0 input into +0 output and keep its memories and rings
    // as they are (clocks and write positions aside), so that a run of +0 input can skip the
    // arithmetic. Settles the shelves' coefficients for the patch, as processing does.
    bool silent(const Patch& patch, int keyHeld) noexcept;

    // `count` samples of +0 input through a silent chain, moving every stage's clocks and write
    // positions exactly as processing them would. lastBeat: the beat position of the last sample.
    // Returns the output of every one of them: +0 through the volume.
    float skipSilent(int32_t count, const Patch& patch, double lastBeat, double beatsPerSec, int keyHeld) noexcept;

    // Called once at the end of every render call with the engine's new render count.
    void afterRender(uint32_t renderCount) noexcept;

    MultiDrive multiDrive;
    ToneShelves shelves;
    JunoChorus chorus;
    Motion motion;
    Wind wind;
    StereoDelay delay;
    ReverseDelay reverse;
    Reverb reverb;

private:
    void clearNonFiniteMemories() noexcept;

    double lastBeat = 0.0;
    float lastBeatsPerSec = 2.f; // 120 BPM until a tempo arrives
};

} // namespace kyv
