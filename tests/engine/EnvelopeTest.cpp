#include "engine/Envelope.h"

#include "engine/Voice.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

constexpr float rate = 96000.f; // the voice loop at 48 kHz output

struct Envelope
{
    int32_t stage = kyv::envstage::attack;
    float level = 0.f;
    float attack = 0.f, decay = 0.f, sustain = 0.f, release = 0.f;
    bool loop = false;

    float step() { return kyv::envelopeStep(stage, level, attack, decay, sustain, release, loop); }

    // Samples until the stage leaves `from` (or the limit).
    int samplesIn(int32_t from, int limit = 10 * static_cast<int>(rate))
    {
        int n = 0;
        while (stage == from && n < limit)
        {
            step();
            ++n;
        }
        return n;
    }
};

Envelope makeEnvelope(float a, float d, float s, float r)
{
    Envelope e;
    e.attack = kyv::envelopeCoef(a, 0.6f, rate);
    e.decay = kyv::envelopeCoef(d, 0.33f, rate);
    e.sustain = s;
    e.release = kyv::envelopeCoef(r, 0.33f, rate);
    return e;
}

TEST(Envelope, StageTimesFollowTheirSettings)
{
    testing_support::FlushDenormals ftz;
    // Stage ends are found by a threshold on a one-pole curve: a sample's worth of rounding, and
    // the float level's own rounding near the thresholds.
    constexpr double timeTolerance = 0.002;
    // Levels after many float one-pole steps.
    constexpr float levelTolerance = 1e-3f;
    struct Case
    {
        float attackSeconds, decaySeconds, sustainLevel, releaseSeconds;
        // A slow decay toward a high sustain level stops moving in float just short of the
        // 0.0001 threshold: it stays in the decay stage, holding that level.
        bool decaySettles;
    };
    const Case cases[] = {
        { 0.1f, 0.2f, 0.5f, 0.25f, false },
        { 0.003f, 0.4f, 0.8f, 1.5f, false },
        { 1.f, 0.05f, 0.1f, 0.01f, true },
        { 0.02f, 0.01f, 0.6f, 0.3f, true },
    };
    for (const Case& c : cases)
    {
        Envelope e = makeEnvelope(c.attackSeconds, c.decaySeconds, c.sustainLevel, c.releaseSeconds);

        // The attack aims at 1.25 with a time constant of 0.6 T: it reaches 1 after 0.6 T ln 5.
        const double attack = e.samplesIn(kyv::envstage::attack) / static_cast<double>(rate);
        EXPECT_NEAR(attack / (0.6 * c.attackSeconds * std::log(5.0)), 1.0, timeTolerance + 1.0 / (c.attackSeconds * rate))
            << c.attackSeconds;
        EXPECT_EQ(e.level, 1.f);

        // The decay has a time constant of 0.33 T.
        const int decaySamples = static_cast<int>(std::lround(c.decaySeconds * rate));
        for (int i = 0; i < decaySamples; ++i)
            e.step();
        const float decayed = c.sustainLevel + (1.f - c.sustainLevel) * std::exp(-1.f / 0.33f);
        EXPECT_NEAR(e.level, decayed, levelTolerance) << c.decaySeconds;

        if (c.decaySettles)
        {
            // It settles within 0.0001 of the sustain level and then holds it exactly.
            e.samplesIn(kyv::envstage::decay);
            EXPECT_EQ(e.stage, kyv::envstage::sustain);
            e.step();
            EXPECT_EQ(e.level, c.sustainLevel);
        }

        // The release (time constant 0.33 T) ends below 0.00001 at the idle point: stage 0, level 0.
        e.level = c.sustainLevel;
        e.stage = kyv::envstage::release;
        const double release = e.samplesIn(kyv::envstage::release) / static_cast<double>(rate);
        const double releaseExpected = 0.33 * c.releaseSeconds * std::log(c.sustainLevel / 0.00001);
        EXPECT_NEAR(release / releaseExpected, 1.0, timeTolerance + 1.0 / (releaseExpected * rate)) << c.releaseSeconds;
        EXPECT_EQ(e.stage, kyv::envstage::idle);
        EXPECT_EQ(e.level, 0.f);
    }
}

TEST(Envelope, VeryShortStagesRunAtHalfAMillisecond)
{
    EXPECT_EQ(kyv::envelopeCoef(0.f, 0.6f, rate), kyv::envelopeCoef(0.0005f / 0.33f, 0.33f, rate));
    EXPECT_EQ(kyv::envelopeCoef(-1.f, 0.33f, rate), 1.f - std::exp(-1.f / (0.0005f * rate)));
}

TEST(Envelope, RetriggerAttacksFromTheCurrentLevel)
{
    Envelope e = makeEnvelope(0.1f, 0.2f, 0.5f, 0.25f);
    e.level = 0.6f;
    e.step();
    EXPECT_FLOAT_EQ(e.level, 0.6f + (1.25f - 0.6f) * e.attack);
}

TEST(Envelope, SustainFollowsItsSettingAtOnce)
{
    Envelope e = makeEnvelope(0.1f, 0.2f, 0.5f, 0.25f);
    e.stage = kyv::envstage::sustain;
    e.level = 0.5f;
    e.sustain = 0.9f;
    EXPECT_EQ(e.step(), 0.9f);
}

TEST(Envelope, LoopCyclesAttackAndDecayWhileHeld)
{
    testing_support::FlushDenormals ftz;
    // Sustain 1: the attack and decay alternate at the top and the level holds at 1.
    Envelope top = makeEnvelope(0.01f, 0.05f, 1.f, 0.2f);
    top.loop = true;
    for (int i = 0; i < static_cast<int>(rate); ++i)
        top.step();
    EXPECT_NE(top.stage, kyv::envstage::sustain);
    EXPECT_NEAR(top.level, 1.f, 0.01f);

    // Sustain 0.3: every return to the attack is a new cycle.
    Envelope cycling = makeEnvelope(0.01f, 0.05f, 0.3f, 0.2f);
    cycling.loop = true;
    int attacks = 0;
    int32_t previous = cycling.stage;
    for (int i = 0; i < static_cast<int>(rate); ++i)
    {
        cycling.step();
        if (cycling.stage == kyv::envstage::attack && previous != kyv::envstage::attack)
            ++attacks;
        previous = cycling.stage;
        ASSERT_NE(cycling.stage, kyv::envstage::sustain);
    }
    EXPECT_GT(attacks, 5);

    // The release ends a looping envelope normally.
    cycling.stage = kyv::envstage::release;
    cycling.samplesIn(kyv::envstage::release);
    EXPECT_EQ(cycling.stage, kyv::envstage::idle);
}

TEST(Envelope, StagesOutsideTheListHoldTheLevelAtZero)
{
    for (int32_t stage : { 0, 5, -1, 99 })
    {
        Envelope e = makeEnvelope(0.1f, 0.2f, 0.5f, 0.25f);
        e.stage = stage;
        e.level = 0.7f;
        EXPECT_EQ(e.step(), 0.f) << stage;
    }
}

TEST(Envelope, VelocityScalesLoudnessAndFilterEnvelopeDepth)
{
    struct Case
    {
        float velocity, veltoa, veltof, envamt;
        float loudness, depth;
    };
    const Case cases[] = {
        { 1.f, 0.5f, 0.4f, 2.5f, 1.f, 2.5f * 1.12f },
        { 0.5f, 0.5f, 0.4f, 2.5f, 0.75f, 2.5f * 0.92f },
        { 0.7f, 1.f, 1.f, 3.f, 0.7f, 3.f },  // velocity 0.7 leaves the envelope amount as set
        { 0.f, 0.f, 0.f, -2.f, 1.f, -2.f },  // no velocity routing at all
        { 0.2f, 1.f, 0.5f, 4.f, 0.2f, 4.f * 0.75f },
    };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        patch.veltoa = c.veltoa;
        patch.veltof = c.veltof;
        patch.envamt = c.envamt;
        kyv::Voice voice;
        voice.start(60, c.velocity, patch, true, 1);
        const kyv::VoiceBlockShared shared = kyv::VoiceBlockShared::of(patch, rate, 32);
        const kyv::VoiceBlockInput in { patch, shared, rate, 32, 0.f, 0.f, 0.f, 0.f, 0.0, 0 };
        const kyv::VoiceControl control = voice.controlStep(in);
        EXPECT_FLOAT_EQ(control.velocityFactor, c.loudness) << c.velocity;
        EXPECT_FLOAT_EQ(control.fenvDepth, c.depth) << c.velocity;
    }
}

TEST(Envelope, VelocityScalesTheVoiceOutput)
{
    testing_support::FlushDenormals ftz;
    // Two identical voices, velocity 1 and 0.5 with full velocity-to-volume and no filter
    // envelope: the output differs by the loudness factor only.
    kyv::Patch patch;
    patch.veltoa = 1.f;
    patch.envamt = 0.f;
    patch.drift = 0.f;
    patch.keysync = true;
    std::array<float, 32> loudL {}, loudR {}, softL {}, softR {};
    kyv::Voice loud;
    kyv::Voice soft;
    loud.start(60, 1.f, patch, true, 1);
    soft.start(60, 0.5f, patch, true, 1);
    const kyv::VoiceBlockShared shared = kyv::VoiceBlockShared::of(patch, rate, 32);
    const kyv::VoiceBlockInput in { patch, shared, rate, 32, 0.f, 0.f, 0.f, 0.f, 0.0, 0 };
    for (int block = 0; block < 20; ++block)
    {
        loudL.fill(0.f);
        softL.fill(0.f);
        loud.renderBlock(in, loudL.data(), loudR.data());
        soft.renderBlock(in, softL.data(), softR.data());
    }
    // The factor is applied after the filter in single precision.
    constexpr float productRounding = 1e-6f;
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(softL[i], 0.5f * loudL[i], productRounding) << i;
    EXPECT_NE(loudL[5], 0.f);
}

} // namespace
