#pragma once

#include "engine/FloatLanes.h"
#include "engine/MathConstants.h"
#include "engine/VoiceFilterTypes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kyv
{

// Per-block settings of the three ladder voicings.
struct LadderVoicing
{
    float k;          // resonance feedback at full resonance
    float comp;       // input boost that keeps the pass band as resonance rises
    float inputGain;  // gain into the input saturator
    bool stageSat;    // saturate every stage (the "LADDER" voicing)
};

// ladderType 0 LADDER, 1 JUPITER, 2 JUNO; shaping is the drive's 0.35 + 0.65 d.
inline LadderVoicing ladderVoicing(int32_t ladderType, float shaping) noexcept
{
    switch (ladderType)
    {
    case ftype::jupiter: return { 4.0f, 0.85f, 0.8f * shaping, false };
    case ftype::juno: return { 3.9f, 1.0f, 0.7f * shaping, false };
    default: return { 4.2f, 0.55f, 1.f, true };
    }
}

// fastExp2 on every lane, for exponents already clamped to [-60, 60].
inline FloatLanes fastExp2Lanes(FloatLanes x) noexcept
{
    // floor: truncate, then step down where truncation went up (exact for these exponents).
    const FloatLanes truncated = __builtin_convertvector(__builtin_convertvector(x, IntLanes), FloatLanes);
    const FloatLanes e = truncated > x ? truncated - 1.f : truncated;
    const FloatLanes f = x - e;
    const IntLanes bits = (__builtin_convertvector(e, IntLanes) + 127) << 23;
    FloatLanes pow2e;
    static_assert(sizeof(pow2e) == sizeof(bits));
    __builtin_memcpy(&pow2e, &bits, sizeof(bits));
    return pow2e * (((0.0781794f * f + 0.2261674f) * f + 0.6951786f) * f + 1.f);
}

// Stage coefficient 1 - e^(-2 pi fc / rate) on every lane, with the exponential taken in base 2.
inline FloatLanes ladderCoefLanes(FloatLanes fc, float rate) noexcept
{
    FloatLanes exponent = -twoPi * fc / rate * 1.442695f;
    exponent = lowerTo(raiseTo(exponent, splat(-60.f)), splat(60.f));
    return 1.f - fastExp2Lanes(exponent);
}

// Four ladder filters, four voices to a set of lanes, so that their long per-sample chains (a
// saturator with a division at every stage) run at once: their stage memories and their
// settings for the block.
struct LadderLanes
{
    std::array<FloatLanes, 4> stage {};    // outputs of the four one-pole stages
    std::array<FloatLanes, 4> stageSat {}; // softSat of each stage output (the "LADDER" voicing)
    FloatLanes feedback {};                // K = k r
    FloatLanes inputGain = splat(1.f);     // g; 1 in unused lanes, so that they never divide by 0
    FloatLanes inputScale {};              // (1 + 0.25 comp K) times the drive gain
    FloatLanes sqrtDrive = splat(1.f);     // output compensation; 1 in unused lanes

    // Settings of one lane from its voice's voicing, resonance r and drive gain.
    void setLane(int lane, const LadderVoicing& voicing, float resonance, float driveGain, float sqrtDriveGain) noexcept
    {
        const float K = voicing.k * resonance;
        feedback[lane] = K;
        inputGain[lane] = voicing.inputGain;
        inputScale[lane] = (1.f + 0.25f * voicing.comp * K) * driveGain;
        sqrtDrive[lane] = sqrtDriveGain;
    }

    // One sample on every lane: x the filter inputs, G the stage coefficients. Returns the output
    // of stage `poles` (clamped to 1..4) divided by the drive compensation.
    FloatLanes tick(FloatLanes x, FloatLanes G, bool saturateStages, int32_t poles) noexcept
    {
        FloatLanes in = input(x, saturateStages);
        for (std::size_t n = 0; n < 4; ++n)
            in = stageStep(n, in, G, saturateStages);
        return output(poles);
    }

    // The steps of tick, for running several lane sets interleaved.

    // The input stage: feedback from the last stage, then the saturator (twice for "LADDER").
    FloatLanes input(FloatLanes x, bool saturateStages) const noexcept
    {
        const FloatLanes u = inputGain * (inputScale * x - feedback * stage[3]);
        // The "LADDER" voicing's input gain is 1 in every lane, and dividing by 1 changes nothing.
        if (saturateStages)
            return softSatLanes(softSatLanes(u));
        return softSatLanes(u) / inputGain;
    }

    // Stage n follows its input; returns what feeds the next stage.
    FloatLanes stageStep(std::size_t n, FloatLanes in, FloatLanes G, bool saturateStages) noexcept
    {
        if (saturateStages)
        {
            stage[n] += G * (in - stageSat[n]);
            stageSat[n] = softSatLanes(stage[n]);
            return stageSat[n];
        }
        stage[n] += G * (in - stage[n]);
        return stage[n];
    }

    FloatLanes output(int32_t poles) const noexcept
    {
        return stage[static_cast<std::size_t>(std::clamp(poles, 1, 4) - 1)] / sqrtDrive;
    }
};

} // namespace kyv
