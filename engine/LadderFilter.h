#pragma once

#include "engine/FastExp2.h"
#include "engine/MathConstants.h"
#include "engine/SoftSat.h"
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

// One sample of a four-stage ladder; returns the output of stage `poles` (clamped to 1..4),
// divided by sqrtDrive. fc is in Hz, rate the oversampled rate.
inline float ladderTick(std::array<float, 4>& stage, std::array<float, 4>& stageSat, const LadderVoicing& voicing,
                        float x, float fc, float rate, float resonance, float driveGain, float sqrtDrive,
                        int32_t poles) noexcept
{
    // 1 - e^(-2 pi fc / rate), with the exponential taken in base 2.
    const float G = 1.f - fastExp2(std::clamp(-twoPi * fc / rate * 1.442695f, -60.f, 60.f));
    const float K = voicing.k * resonance;
    const float g = voicing.inputGain;
    const float u = g * ((1.f + 0.25f * voicing.comp * K) * driveGain * x - K * stage[3]);
    const float v = softSat(u) / g;

    if (voicing.stageSat)
    {
        float in = softSat(v);
        for (std::size_t n = 0; n < 4; ++n)
        {
            stage[n] += G * (in - stageSat[n]);
            stageSat[n] = softSat(stage[n]);
            in = stageSat[n];
        }
    }
    else
    {
        stage[0] += G * (v - stage[0]);
        for (std::size_t n = 1; n < 4; ++n)
            stage[n] += G * (stage[n - 1] - stage[n]);
    }
    return stage[static_cast<std::size_t>(std::clamp(poles, 1, 4) - 1)] / sqrtDrive;
}

} // namespace kyv
