/*
 * Holds the synthesizer voice to exact behaviour, often bit for bit, from three sides.
 * Whole-engine tests render pairs of patches that must match, or feed extreme settings and demand
 * finite output. Control tests start a voice, run controlStep on a block input and read modulation
 * sums, pitch, cutoff or volume without rendering audio. Signal tests render 32-sample blocks,
 * several of them against a twin that took another path: dormant against running, grouped against
 * alone, lanes against a scalar model. Per block the order is controlStep, prepareBlock,
 * renderVoices; renderBlock gives the same result in one call.
 */
#include "engine/Voice.h"

#include "engine/FmOperator.h"
#include "engine/LaneSine.h"
#include "engine/Synth.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{

constexpr float rate = 96000.f; // the voice loop at 48 kHz output
// At 96 kHz a block lasts 1/3000 s, the time that one control step covers in the glide, vibrato
// and LFO figures below.
constexpr int32_t fullBlock = 32;

// A voice's block input at the test rate. Its shared part lives here, as every input of these
// tests is used before the next one is made.
kyv::VoiceBlockInput blockInput(const kyv::Patch& patch, int32_t copyIndex = 0, double ppq = 0.0,
                                float vibrato = 0.f, float modWheel = 0.f)
{
    static kyv::VoiceBlockShared shared;
    shared = kyv::VoiceBlockShared::of(patch, rate, fullBlock);
    return { patch, shared, rate, fullBlock, vibrato, modWheel, 0.f, 0.f, ppq, copyIndex };
}

// Each call builds a new engine, so two calls start from the same state and any difference in
// their output comes from the setups. The setup runs before the notes, so that they start with the
// finished patch, and after the drift is set, so that it may override it. The right channel is
// appended to the left, which lets one vector comparison cover both.
std::vector<float> renderEngine(const std::function<void(kyv::Synth&)>& setup, int samples = 4096)
{
    kyv::Synth synth(48000.f);
    synth.patch.drift = 0.1f;
    setup(synth);
    synth.noteOn(57, 0.9f);
    synth.noteOn(64, 0.7f);
    std::vector<float> l(static_cast<std::size_t>(samples)), r(static_cast<std::size_t>(samples));
    synth.render(l.data(), r.data(), samples);
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

// Settings that must sound exactly alike: out-of-range codes fall back, and some controls have
// no effect in some modes.
TEST(Voice, SettingsThatSoundExactlyAlike)
{
    testing_support::FlushDenormals ftz;
    using Setup = std::function<void(kyv::Synth&)>;
    struct Case
    {
        const char* name;
        Setup a;
        Setup b;
    };
    // Most pairs put an out-of-range or ineffective setting beside its plain equivalent. The FM
    // pair rests on an index limit: note 57 is 220 Hz, so a ratio of 200 puts the modulator at
    // 44000 Hz, or 0.46 cycles per 96 kHz sample. From 0.3 cycles on the limit is 0, and index 5
    // sounds like index 0. In the noise pair the wheel at 1 times the slot's amount 0.5 must equal
    // a noise level of 0.5.
    const Case cases[] = {
        { "cross modulation does not reach the supersaw",
          [](kyv::Synth& s) { s.patch.o1mode = 1; s.patch.xmod = 1.f; },
          [](kyv::Synth& s) { s.patch.o1mode = 1; } },
        { "the legacy supersaw switch overrides the mode",
          [](kyv::Synth& s) { s.patch.supersaw = true; s.patch.o1mode = 0; },
          [](kyv::Synth& s) { s.patch.o1mode = 1; } },
        { "sync does nothing with a supersaw oscillator 1",
          [](kyv::Synth& s) { s.patch.o1mode = 1; s.patch.sync = true; },
          [](kyv::Synth& s) { s.patch.o1mode = 1; } },
        { "sync does nothing with an FM oscillator 2",
          [](kyv::Synth& s) { s.patch.o2mode = 2; s.patch.sync = true; },
          [](kyv::Synth& s) { s.patch.o2mode = 2; } },
        { "sync does nothing with a wavetable oscillator 2",
          [](kyv::Synth& s) { s.patch.o2mode = 3; s.patch.o1mode = 3; s.patch.sync = true; },
          [](kyv::Synth& s) { s.patch.o2mode = 3; s.patch.o1mode = 3; } },
        { "unknown oscillator 1 mode plays analog",
          [](kyv::Synth& s) { s.patch.o1mode = 7; },
          [](kyv::Synth& s) { s.patch.o1mode = 0; } },
        { "oscillator 2 mode 1 plays analog",
          [](kyv::Synth& s) { s.patch.o2mode = 1; },
          [](kyv::Synth& s) { s.patch.o2mode = 0; } },
        { "negative oscillator 2 mode plays analog",
          [](kyv::Synth& s) { s.patch.o2mode = -3; },
          [](kyv::Synth& s) { s.patch.o2mode = 0; } },
        { "filter type 9 plays the band-pass",
          [](kyv::Synth& s) { s.patch.ftype = 9; },
          [](kyv::Synth& s) { s.patch.ftype = 5; } },
        { "negative filter type plays the band-pass",
          [](kyv::Synth& s) { s.patch.ftype = -2; },
          [](kyv::Synth& s) { s.patch.ftype = 5; } },
        { "poles 0 play 1", [](kyv::Synth& s) { s.patch.poles = 0; }, [](kyv::Synth& s) { s.patch.poles = 1; } },
        { "poles 7 play 4", [](kyv::Synth& s) { s.patch.poles = 7; }, [](kyv::Synth& s) { s.patch.poles = 4; } },
        { "sync index 20 is 4 bars",
          [](kyv::Synth& s) { s.patch.lfo1sync = 20; s.patch.lfo1filt = 3.f; s.ppq = 7.3; },
          [](kyv::Synth& s) { s.patch.lfo1sync = 14; s.patch.lfo1filt = 3.f; s.ppq = 7.3; } },
        { "unknown LFO waves play sample and hold",
          [](kyv::Synth& s) { s.patch.lfo2wave = 7; s.patch.lfo2rate = 40.f; s.patch.mods[0] = { 2, 9, 1.f }; },
          [](kyv::Synth& s) { s.patch.lfo2wave = 4; s.patch.lfo2rate = 40.f; s.patch.mods[0] = { 2, 9, 1.f }; } },
        { "unknown wheel target adds nothing",
          [](kyv::Synth& s) { s.modWheel = 1.f; s.patch.wheeldst = 9; },
          [](kyv::Synth& s) { s.modWheel = 1.f; s.patch.wheelamt = 0.f; } },
        { "matrix codes outside their lists are off",
          [](kyv::Synth& s) {
              // Each slot breaks one code and keeps the other in range: the sources 99, -1 and 11,
              // and the destinations 40, -3 and 18. Destination 18 is the first past the 18
              // modulation sums, numbered 0 to 17. The amounts are all 1, so that a slot let
              // through would act at full strength.
              s.patch.mods[0] = { 99, 9, 1.f };
              s.patch.mods[1] = { 1, 40, 1.f };
              s.patch.mods[2] = { -1, 9, 1.f };
              s.patch.mods[3] = { 1, -3, 1.f };
              s.patch.mods[4] = { 1, 18, 1.f };
              s.patch.mods[5] = { 11, 1, 1.f };
          },
          [](kyv::Synth&) {} },
        { "a matrix slot with amount 0 is off",
          [](kyv::Synth& s) { s.patch.mods[0] = { 1, 9, 0.f }; },
          [](kyv::Synth&) {} },
        { "noise modulation adds noise when the noise level is 0",
          [](kyv::Synth& s) { s.modWheel = 1.f; s.patch.wheelamt = 0.f; s.patch.mods[0] = { 6, 16, 0.5f }; },
          [](kyv::Synth& s) { s.modWheel = 1.f; s.patch.wheelamt = 0.f; s.patch.noise = 0.5f; } },
        { "an FM modulator at 0.3 cycles per sample or more leaves a pure carrier",
          [](kyv::Synth& s) { s.patch.o1mode = 2; s.patch.fm1ratio = 200.f; s.patch.fm1index = 5.f; },
          [](kyv::Synth& s) { s.patch.o1mode = 2; s.patch.fm1ratio = 200.f; s.patch.fm1index = 0.f; } },
        { "a pitch-envelope time below 2 ms acts as 2 ms",
          [](kyv::Synth& s) { s.patch.penv = 12.f; s.patch.penvt = 0.0001f; },
          [](kyv::Synth& s) { s.patch.penv = 12.f; s.patch.penvt = 0.002f; } },
    };
    for (const Case& c : cases)
    {
        const std::vector<float> a = renderEngine(c.a);
        const std::vector<float> b = renderEngine(c.b);
        double energy = 0.0;
        for (float s : a)
            energy += static_cast<double>(s) * s;
        // Two silent renders would also be equal, so the first must carry some energy for the
        // comparison to mean anything.
        ASSERT_GT(energy, 0.0) << c.name;
        // Exact equality, not a tolerance. A NaN in either render fails here as well, since it
        // never equals itself.
        EXPECT_EQ(a, b) << c.name;
    }
}

TEST(Voice, WildPatchValuesNeverReachOutsideATable)
{
    testing_support::FlushDenormals ftz;
    using Setup = std::function<void(kyv::Synth&)>;
    const Setup cases[] = {
        [](kyv::Synth& s) { s.patch.ftype = 99; s.patch.poles = -5; s.patch.o1mode = -1; s.patch.o2mode = 99; },
        [](kyv::Synth& s) { s.patch.lfo1sync = 1000; s.patch.lfo2sync = -1000; s.patch.lfo1wave = -9; s.patch.lfo2wave = 77; },
        [](kyv::Synth& s) {
            // Every slot gets a source far above its list and a destination far below its list,
            // with a full amount, so an unchecked index would be used at once.
            for (kyv::ModSlot& slot : s.patch.mods)
                slot = { 1000, -1000, 1.f };
            s.patch.wheeldst = -4;
            s.modWheel = 1.f;
        },
        [](kyv::Synth& s) { s.patch.unison = 1000; s.patch.mono = true; },
        [](kyv::Synth& s) { s.patch.unison = -3; s.patch.pglide = true; s.patch.glide = 1.f; },
        [](kyv::Synth& s) { s.patch.o1mode = 3; s.patch.o2mode = 3; s.patch.wt1table = 99; s.patch.wt2table = -99; },
        [](kyv::Synth& s) { s.patch.cutoff = 1e30f; s.patch.res = 50.f; s.patch.drive = -7.f; s.patch.envamt = 1e9f; },
        [](kyv::Synth& s) { s.patch.hpf = 1e9f; s.patch.feedback = 40.f; s.patch.xmod = 1e6f; s.patch.suboct = -99; s.patch.sub = 1.f; },
        [](kyv::Synth& s) { s.patch.aa = -1.f; s.patch.ad = 0.f; s.patch.ar = -5.f; s.patch.penvt = -1.f; s.patch.penv = 48.f; },
        [](kyv::Synth& s) { s.patch.o1mode = 2; s.patch.fm1ratio = -3.f; s.patch.fm1fb = 1e9f; s.pitchBend = 1.f; s.patch.bend = 1e6f; },
    };
    for (const Setup& setup : cases)
    {
        kyv::Synth synth(48000.f);
        setup(synth);
        // The keys run past both ends of the MIDI range of 0 to 127, so whatever depends on the
        // note number meets values such as 200 and -50 too. They sound together, which also
        // exercises the mono and unison setups with several keys held.
        for (int key : { 0, 60, 127, 200, -50 })
            synth.noteOn(key, 1.f);
        std::vector<float> l(2048), r(2048);
        synth.render(l.data(), r.data(), 2048);
        synth.noteOff(60);
        synth.render(l.data(), r.data(), 2048);
        // The buffers were filled again after the release of key 60, so this looks at output that
        // follows both the note starts and a release under the same wild settings.
        for (float sample : l)
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST(Voice, UnisonCopiesSpreadEvenly)
{
    struct Case
    {
        int32_t unison;
        int32_t copy;
        float spread;
    };
    // The copies sit at copy / (unison - 1) - 0.5, from -0.5 to 0.5. Copy 1 of 4 gives 1/3 - 1/2 =
    // -1/6. Copy 4 of 3 wraps to copy 1, which gives 1/2 - 1/2 = 0. A single voice has no
    // neighbour to spread from and must give 0 instead of dividing by zero.
    const Case cases[] = {
        { 1, 0, 0.f },     { 2, 0, -0.5f }, { 2, 1, 0.5f },        { 4, 0, -0.5f },
        { 4, 1, -1.f / 6.f }, { 4, 2, 1.f / 6.f }, { 4, 3, 0.5f }, { 3, 4, 0.f }, // copy 4 of 3 wraps to 1
    };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        patch.unison = c.unison;
        kyv::Voice voice;
        voice.start(60, 1.f, patch, true, 1);
        EXPECT_FLOAT_EQ(voice.controlStep(blockInput(patch, c.copy)).spread, c.spread) << c.unison << "/" << c.copy;
    }
}

TEST(Voice, UnisonSpreadDetunesAndPans)
{
    testing_support::FlushDenormals ftz;
    kyv::Patch patch;
    patch.unison = 2;
    patch.unidet = 0.3f;
    patch.unispread = 1.f;
    patch.drift = 0.f;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    // Copy 0 of 2: spread -0.5, so 0.3 semitones flat and panned hard left.
    const kyv::VoiceControl control = voice.controlStep(blockInput(patch, 0));
    EXPECT_FLOAT_EQ(control.pitch, 60.f - 0.3f);
    std::array<float, fullBlock> left {}, right {};
    // The control step has already run for this block, so its result is passed on. Calling
    // renderBlock here would advance the voice's control state a second time.
    voice.renderSignal(blockInput(patch, 0), control, left.data(), right.data());
    // The spread of -0.5 at full stereo width must bring the right gain to exactly 0, not merely
    // near it, as the buffer is compared with untouched zeros.
    EXPECT_EQ(right, (std::array<float, fullBlock> {}));

    // No spread and no pan modulation: both gains are sqrt(0.5).
    patch.unison = 1;
    kyv::Voice centred;
    centred.start(60, 1.f, patch, true, 1);
    left.fill(0.f);
    right.fill(0.f);
    centred.renderBlock(blockInput(patch), left.data(), right.data());
    // Equal gains on the same signal give equal bits, so the two channels can be compared without
    // a tolerance.
    EXPECT_EQ(left, right);
}

TEST(Voice, ModulationSourcesReachTheSums)
{
    struct Case
    {
        const char* name;
        int32_t src;
        int note;
        float modWheel;
        float expected; // the source's value; the slot's amount is 0.5 to OSC1 WAVE (scale 3)
    };
    // The key source is centred on note 60 and reaches 1 at note 120, as (120 - 60) / 60, and -1
    // at note 0. The amplitude envelope reads 0 because the control step samples it before the
    // block has rendered anything.
    const Case cases[] = {
        { "key at 60", 8, 60, 0.f, 0.f },
        { "key at 120", 8, 120, 0.f, 1.f },
        { "key at 0", 8, 0, 0.f, -1.f },
        { "mod wheel", 6, 60, 0.7f, 0.7f },
        { "velocity", 5, 60, 0.f, 0.6f },
        { "amp envelope at the block start", 4, 60, 0.f, 0.f },
    };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        // The wheel has a route of its own besides the matrix. With its amount at 0, the matrix
        // slots are the one way left for it to reach a sum.
        patch.wheelamt = 0.f;
        patch.mods[2] = { c.src, 4, 0.5f };
        patch.mods[6] = { c.src, 4, 0.25f }; // two slots to one destination add
        kyv::Voice voice;
        voice.start(c.note, 0.6f, patch, true, 1);
        voice.controlStep(blockInput(patch, 0, 0.0, 0.f, c.modWheel));
        // The slot amounts 0.5 and 0.25 add to 0.75 before the destination's scale of 3. The mod
        // wheel at 0.7 therefore gives 0.75 x 3 x 0.7 = 1.575.
        EXPECT_FLOAT_EQ(voice.modSums[4], 0.75f * 3.f * c.expected) << c.name;
        // The remaining sums must be exactly 0, which shows that a slot writes to its own
        // destination and that no default setting adds to the others.
        for (std::size_t d = 0; d < voice.modSums.size(); ++d)
            if (d != 4)
                EXPECT_EQ(voice.modSums[d], 0.f) << c.name << " dst " << d;
    }
}

TEST(Voice, WheelTargets)
{
    struct Case
    {
        int32_t target;
        float vibrato;
        std::vector<std::pair<std::size_t, float>> sums; // per unit of wheel x amount
    };
    // Target 0 passes the vibrato value on, so 0.5 in gives 0.5 per unit. Target 5 can only lower
    // the volume: it adds -0.9 when the vibrato value is -1 and nothing when it is 1. The targets
    // that list several sums move all of them together from one wheel.
    const Case cases[] = {
        { 0, 0.5f, { { 1, 0.5f } } },
        { 1, 0.f, { { 9, 4.5f } } },
        { 3, 0.f, { { 8, 0.8f }, { 4, 1.6f }, { 5, 1.6f }, { 6, 0.25f }, { 7, 4.f } } },
        { 4, 0.f, { { 11, 0.7f }, { 9, 1.2f }, { 10, 0.35f } } },
        { 5, -1.f, { { 12, -0.9f } } },
        { 5, 1.f, { { 12, 0.f } } },
    };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        patch.wheeldst = c.target;
        patch.wheelamt = 0.5f;
        kyv::Voice voice;
        voice.start(60, 1.f, patch, true, 1);
        const kyv::VoiceControl control = voice.controlStep(blockInput(patch, 0, 0.0, c.vibrato, 1.f));
        std::array<float, 18> expected {};
        for (const auto& [dst, perUnit] : c.sums)
            expected[dst] = 0.5f * perUnit;
        // The wheel is at 1 and its amount at 0.5, so each sum is half its listed figure, and the
        // destinations not listed must stay at 0.
        for (std::size_t d = 0; d < 18; ++d)
            EXPECT_FLOAT_EQ(voice.modSums[d], expected[d]) << c.target << " dst " << d;
        // Sum 12 is added to a volume of 1. At a vibrato value of -1 it is 0.5 x -0.9 = -0.45, so
        // the block starts at a volume of 0.55.
        if (c.target == 5)
            EXPECT_FLOAT_EQ(control.volumeStart, 1.f + expected[12]);
    }
}

TEST(Voice, TempoSyncedLfoFollowsTheBeatPosition)
{
    kyv::Patch patch;
    patch.lfo1sync = 9; // 1/4: one beat
    patch.lfo1wave = 2; // synced saw falls
    kyv::Voice a, b;
    a.start(60, 1.f, patch, true, 1);
    // The second voice begins with another phase and another note. Both voices must still land on
    // the same phase, because a synced LFO takes it from the beat position and does not accumulate
    // it.
    b.lfo1Phase = 0.9f;
    b.start(64, 1.f, patch, true, 2);
    a.controlStep(blockInput(patch, 0, 2.25));
    b.controlStep(blockInput(patch, 0, 2.25));
    // At one beat per cycle the phase is the fraction of the position, so 2.25 gives 0.25. The
    // falling saw is then 1 - 2 x 0.25 = 0.5.
    EXPECT_EQ(a.lfo1Phase, 0.25f);
    EXPECT_EQ(b.lfo1Phase, 0.25f);
    EXPECT_EQ(a.lfo1Value, 0.5f);

    // Moving the song position back draws a new sample-and-hold value.
    patch.lfo1wave = 4;
    a.controlStep(blockInput(patch, 0, 2.5));
    const float held = a.lfo1Value;
    a.controlStep(blockInput(patch, 0, 2.75));
    EXPECT_EQ(a.lfo1Value, held);
    // The position 2.1 takes the phase from 0.75 down to 0.1. A falling phase counts as a new
    // cycle, so the held value is drawn again, whereas the step from 0.5 to 0.75 above kept it.
    a.controlStep(blockInput(patch, 0, 2.1));
    EXPECT_NE(a.lfo1Value, held);

    // Free running, the saw rises.
    patch.lfo1sync = 0;
    patch.lfo1wave = 2;
    a.lfo1Phase = 0.f;
    a.controlStep(blockInput(patch));
    // A rising saw is 2 x phase - 1, so one block after phase 0 it is still close to -1. The
    // falling one would be close to 1.
    EXPECT_LT(a.lfo1Value, -0.99f);
}

TEST(Voice, RateModulationSpeedsUpSampleAndHold)
{
    // Counting new held values over 2.2 s: LFO 1 RATE at full scale (+4 octaves) wraps 16 times
    // as often, from the block after the matrix sets it.
    auto changes = [](float amount) {
        kyv::Patch patch;
        patch.lfo1wave = 4;
        patch.lfo1rate = 2.f;
        patch.mods[0] = { 6, 14, amount };
        kyv::Voice voice;
        voice.lfo1Phase = 0.f;
        voice.start(60, 1.f, patch, true, 1);
        int count = 0;
        float last = voice.lfo1Held;
        // The loop runs 2.2 x 96000 / 32 = 6600 blocks. At 2 Hz that is 4.4 cycles, hence 4 new
        // values; at 32 Hz it is 70.4 cycles, hence 70. The spare 0.4 of a cycle keeps rounding,
        // and the first block that still runs at the slow rate, from changing the count.
        for (int block = 0; block < static_cast<int>(2.2f * rate / fullBlock); ++block)
        {
            voice.controlStep(blockInput(patch, 0, 0.0, 0.f, 1.f));
            if (voice.lfo1Held != last)
                ++count;
            last = voice.lfo1Held;
        }
        return count;
    };
    EXPECT_EQ(changes(0.f), 4);
    EXPECT_EQ(changes(1.f), 70);
}

TEST(Voice, VibratoWaitsForItsDelayThenFadesIn)
{
    struct Case
    {
        float seconds;
        float depth; // semitones per unit of the vibrato value
    };
    // With a delay of 0.4 s nothing is heard at 0.3 s, half the depth has arrived at 0.7 s, which
    // is 0.3 s after the delay ends, and all of it by 1.2 s.
    const Case cases[] = { { 0.3f, 0.f }, { 0.7f, 0.5f }, { 1.2f, 1.f } };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        patch.vibdepth = 1.f;
        patch.vibdelay = 0.4f;
        patch.drift = 0.f;
        kyv::Voice voice;
        voice.start(60, 1.f, patch, true, 1);
        // The control step adds one block to the age before it reads it. Starting one block short
        // makes the fade see exactly the time of the case.
        voice.age = c.seconds - fullBlock / rate;
        const kyv::VoiceControl control = voice.controlStep(blockInput(patch, 0, 0.0, -1.f));
        // The age passes through a float sum.
        constexpr float ageRounding = 1e-4f;
        // The vibrato input is -1, so the pitch falls below 60 by the depth reached so far: 59.5
        // at half depth.
        EXPECT_NEAR(control.pitch, 60.f - c.depth, ageRounding) << c.seconds;
    }
}

TEST(Voice, GlideFollowsTheTargetOnlyWhenSet)
{
    kyv::Patch patch;
    patch.drift = 0.f;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    voice.start(72, 1.f, patch, false, 2);
    // Without glide the start itself moves the pitch to the new note, and the control step then
    // has nothing left to do.
    EXPECT_EQ(voice.pitch, 72.f);
    voice.controlStep(blockInput(patch));
    EXPECT_EQ(voice.pitch, 72.f);

    patch.glide = 0.5f;
    voice.start(60, 1.f, patch, false, 3);
    EXPECT_EQ(voice.pitch, 72.f); // a sounding voice glides from where it is
    voice.controlStep(blockInput(patch));
    // One step of an exponential approach with a time constant of 0.35 x 0.5 = 0.175 s. A block of
    // 1/3000 s covers about 0.19 % of the 12 semitones, which leaves the pitch near 71.977.
    const float expected = 72.f + (60.f - 72.f) * (1.f - std::exp(-(fullBlock / rate) / (0.35f * 0.5f)));
    EXPECT_FLOAT_EQ(voice.pitch, expected);
}

TEST(Voice, FirstBlockJumpsLaterBlocksRamp)
{
    kyv::Patch patch;
    patch.drift = 0.f;
    patch.mods[0] = { 6, 9, 1.f }; // mod wheel -> CUTOFF, 6 octaves at full scale
    patch.wheelamt = 0.f;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    const kyv::VoiceControl first = voice.controlStep(blockInput(patch, 0, 0.0, 0.f, 0.f));
    // A first block has no earlier value to ramp from. A ramp here would sweep the filter and the
    // volume from a meaningless start, so both steps must be exactly 0.
    EXPECT_EQ(first.cutoffStep, 0.f);
    EXPECT_EQ(first.volumeStep, 0.f);

    const kyv::VoiceControl second = voice.controlStep(blockInput(patch, 0, 0.0, 0.f, 1.f));
    // The 6-octave jump is spread over the block; the base cutoff has settled (no drift, no LFO).
    constexpr float smoothingRounding = 1e-5f;
    // The step is per sample and in octaves, 6 / 32 = 0.1875. The ramp has to begin where the last
    // block ended, or the cutoff would jump at the block's edge.
    EXPECT_NEAR(second.cutoffStep * fullBlock, 6.f, smoothingRounding);
    EXPECT_NEAR(second.cutoffStart, first.cutoffStart, smoothingRounding);
}

TEST(Voice, SubOscillatorAndNoiseStandStillWhileOff)
{
    testing_support::FlushDenormals ftz;
    kyv::Patch patch;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    const float subPhase = voice.subOsc.phase;
    const uint32_t index = voice.subOsc.index;
    std::array<float, fullBlock> l {}, r {};
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    // While its level is 0 the sub oscillator is not ticked at all. Both its phase and its sample
    // counter must therefore hold their exact values.
    EXPECT_EQ(voice.subOsc.phase, subPhase);
    EXPECT_EQ(voice.subOsc.index, index);

    patch.sub = 0.5f;
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    EXPECT_NE(voice.subOsc.phase, subPhase);
    // Once it is heard the counter advances by one per sample, so by 32 in a block.
    EXPECT_EQ(voice.subOsc.index, index + fullBlock);
}

// Oscillator 2 lies dormant while nothing reads it and is ticked again before it is heard: the
// voice must sound bit for bit as one whose oscillator 2 ran all along, whatever wakes it.
TEST(Voice, DormantOscillator2WakesAsIfItHadRunAllAlong)
{
    testing_support::FlushDenormals ftz;
    struct Case
    {
        const char* name;
        std::function<void(kyv::Patch&)> wake;
    };
    // In the last two cases oscillator 2's level stays at 0 after it wakes. It must run again all
    // the same, since cross modulation reads its output, and the check of the held flag after the
    // loop covers hard sync too.
    const std::vector<Case> cases {
        { "level rises", [](kyv::Patch& p) { p.o2lvl = 0.7f; } },
        { "cross modulation starts", [](kyv::Patch& p) { p.xmod = 0.4f; } },
        { "hard sync starts", [](kyv::Patch& p) { p.sync = true; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A narrow pulse 19 semitones up: a jump at the width and one at the wrap every few samples.
        kyv::Patch patch;
        patch.o2lvl = 0.5f;
        patch.o2shape = 2.6f;
        patch.o2oct = 1;
        patch.o2semi = 7.f;
        patch.drift = 0.f;
        kyv::Voice dormant;
        dormant.start(60, 1.f, patch, true, 1);
        // The copy is taken after the start, so both voices share every bit of state, random
        // generator included. From here on the dormancy is the one thing that may differ.
        kyv::Voice running = dormant;
        for (int block = 0; block < 24; ++block)
        {
            // Heard, then dormant from block 3 with corrections pending, then woken.
            if (block == 3)
                patch.o2lvl = 0.f;
            if (block == 13)
                c.wake(patch);
            std::array<float, fullBlock> l {}, r {}, runningL {}, runningR {};
            dormant.renderBlock(blockInput(patch), l.data(), r.data());
            // Block 12 is the last one before the wake. Without this check the test would still
            // pass if the oscillator had never gone dormant, and would then prove nothing.
            if (block == 12)
                EXPECT_TRUE(dormant.dormantOsc2.held);

            const kyv::VoiceBlockInput in = blockInput(patch);
            // This spells out the steps of renderBlock so that the prepared block can be altered
            // before it renders. Clearing the flag forces oscillator 2 to run through the blocks
            // in which nothing reads it.
            kyv::VoiceBlock b = running.prepareBlock(in, running.controlStep(in));
            b.osc2Dormant = false;
            kyv::Voice* self = &running;
            kyv::renderVoices(&self, &b, 1, fullBlock, runningL.data(), runningR.data());

            for (std::size_t i = 0; i < fullBlock; ++i)
            {
                // Comparing the bits is stricter than comparing floats, as it also tells 0 from
                // -0.
                ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(runningL[i])) << block << " " << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(runningR[i])) << block << " " << i;
            }
        }
        EXPECT_FALSE(dormant.dormantOsc2.held);
        // The output can agree while the hidden state has already parted, so the phase and the
        // last output are compared as well.
        EXPECT_EQ(dormant.osc2.phase, running.osc2.phase);
        EXPECT_EQ(dormant.lastOsc2, running.lastOsc2);
    }
}

TEST(Voice, HighPassOffKeepsItsMemories)
{
    testing_support::FlushDenormals ftz;
    kyv::Patch patch;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    // With values other than zero, a reset to zero shows up as clearly as an update would.
    voice.hpIn = 0.125f;
    voice.hpOut = -0.25f;
    std::array<float, fullBlock> l {}, r {};
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    EXPECT_EQ(voice.hpIn, 0.125f);
    EXPECT_EQ(voice.hpOut, -0.25f);
    patch.hpf = 200.f;
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    EXPECT_NE(voice.hpIn, 0.125f);
}

TEST(Voice, AmplitudeEnvelopeEndingMidBlockAddsSilence)
{
    testing_support::FlushDenormals ftz;
    kyv::Patch patch;
    kyv::Voice voice;
    voice.start(60, 1.f, patch, true, 1);
    std::array<float, fullBlock> l {}, r {};
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    voice.release();
    voice.aenvLevel = 0.0000100001f; // one release step above the idle point
    // Rendering adds to the buffer. It must be cleared first, or the previous block's sound would
    // hide whether this one added silence.
    l.fill(0.f);
    voice.renderBlock(blockInput(patch), l.data(), r.data());
    EXPECT_EQ(voice.aenvStage, 0);
    for (std::size_t i = 0; i < fullBlock; ++i)
        EXPECT_EQ(l[i], 0.f) << i;
}

// The engine runs its voices side by side, the ladders four to a set of lanes. Every voice must
// compute exactly what it computes alone, and each mix sample must sum the voices in order.
TEST(Voice, VoicesSideBySideSoundAsEachAlone)
{
    testing_support::FlushDenormals ftz;
    struct Case
    {
        const char* name;
        int32_t ftype;
        int count;
        int32_t o1mode = 0;
        int32_t o2mode = 0;
    };
    // The counts mix full and partly filled sets of four lanes: sixteen voices fill four sets,
    // while five fill one and leave a single voice in the next. An empty lane must not disturb the
    // voices beside it.
    const Case cases[] = {
        { "one ladder", 0, 1 },
        { "sixteen ladders", 0, 16 },
        { "five jupiters", 1, 5 },
        { "seven junos", 2, 7 },
        { "three svf low-passes", 3, 3 },
        { "eleven svf high-passes", 4, 11 },
        { "sixteen svf band-passes", 5, 16 },
        // Oscillator 1's FM lanes take each voice's own cross modulation; its wraps sync the
        // analog oscillator 2.
        { "sixteen FM pairs into ladders", 0, 16, 2, 2 },
        { "six FM pairs into svf low-passes", 3, 6, 2, 2 },
        { "nine FM oscillators syncing analog ones", 0, 9, 2, 0 },
    };
    for (const Case& c : cases)
    {
        kyv::Patch patch;
        patch.ftype = c.ftype;
        if (c.o1mode == 2)
        {
            patch.o1mode = c.o1mode;
            patch.o2mode = c.o2mode;
            patch.fm1fb = 0.5f;
            patch.fm2fb = 0.2f;
            patch.xmod = 0.4f;
            patch.sync = true;
        }
        patch.res = 0.6f;
        patch.feedback = 0.3f;
        patch.noise = 0.2f;
        patch.mods[0] = { 5, 11, 0.8f }; // velocity -> DRIVE: each lane its own drive gain
        patch.mods[1] = { 9, 10, 0.3f }; // note random -> RESONANCE
        patch.mods[2] = { 9, 9, 0.5f };  // note random -> CUTOFF
        const auto count = static_cast<std::size_t>(c.count);
        std::vector<kyv::Voice> together(count);
        for (std::size_t k = 0; k < count; ++k)
        {
            // Each voice gets its own seed, note and velocity, so that noise, cutoff, resonance
            // and drive differ from lane to lane. With identical voices, a value taken from the
            // wrong lane would go unnoticed.
            together[k].rng = 2463534242u + 977u * static_cast<uint32_t>(k);
            together[k].start(36 + 5 * static_cast<int>(k), 0.2f + 0.05f * static_cast<float>(k), patch, false,
                              static_cast<unsigned>(k));
        }
        // Copied after the starts, so each voice and its twin begin from the same state.
        std::vector<kyv::Voice> alone = together;

        for (int block = 0; block < 24; ++block)
        {
            std::array<float, fullBlock> groupL {}, groupR {}, aloneL {}, aloneR {};
            std::vector<kyv::Voice*> voices;
            std::vector<kyv::VoiceBlock> blocks;
            for (std::size_t k = 0; k < count; ++k)
            {
                const kyv::VoiceBlockInput in = blockInput(patch, static_cast<int32_t>(k));
                // The control step and the preparation run voice by voice, and the joint render
                // follows once all the blocks are ready. The two lists must stay in step, because
                // entry k of the blocks belongs to entry k of the voices.
                blocks.push_back(together[k].prepareBlock(in, together[k].controlStep(in)));
                voices.push_back(&together[k]);
                alone[k].renderBlock(in, aloneL.data(), aloneR.data());
            }
            kyv::renderVoices(voices.data(), blocks.data(), c.count, fullBlock, groupL.data(), groupR.data());
            // Float addition depends on its order. The lone voices add themselves to the mix from
            // first to last, so exact equality also requires the group to sum them in that order.
            ASSERT_EQ(groupL, aloneL) << c.name << " block " << block;
            ASSERT_EQ(groupR, aloneR) << c.name << " block " << block;
        }
        // A silent last voice would satisfy the comparisons too, so its output must have moved
        // away from 0.
        EXPECT_NE(together.back().lastOut, 0.f) << c.name;
    }
}

// One FM oscillator alone, step by step as the voice's FM algorithm reads, with the sine the
// engine uses.
struct LoneFm
{
    // Both phases count in cycles, not radians. fb1 and fb2 hold the modulator's last two outputs,
    // the newer one first.
    float phase = 0.f, modPhase = 0.f, fb1 = 0.f, fb2 = 0.f;

    float tick(float ratio, float feedback, float index, float inc, bool& wrapped, float& frac)
    {
        const float mInc = ratio * inc;
        // The floor keeps the divisions below finite and positive for an increment that is zero or
        // negative. The order of the arguments matters: with a NaN second, std::max returns the
        // first, so a broken increment also ends up at 1e-6.
        const float mi = std::max(1e-6f, mInc);
        // Feeding back the last two outputs together smooths the feedback. It is also scaled down
        // once the modulator moves faster than 0.015 cycles per sample: at 0.294 the factor is
        // 0.015 / 0.294, about 0.05.
        const float fb = 0.75f * feedback * std::min(0.015f / mi, 1.f) * (fb1 + fb2);
        const float mod = kyv::laneSine(kyv::twoPi * modPhase + fb);
        fb2 = fb1;
        fb1 = mod;
        const float c0 = phase;
        float c = c0 + inc;
        if (c >= 1.f)
            c -= 1.f;
        // The negated test is also true for NaN, which a plain range check would let through. A
        // step back from 0 by 0.013 becomes 0.987, and a value that is not finite restarts the
        // phase at 0.
        if (! (c >= 0.f && c < 1.f))
            c = std::isfinite(c) ? c - std::floor(c) : 0.f;
        phase = c;
        const float m = modPhase + mInc;
        modPhase = std::isfinite(m) ? m - std::floor(m) : 0.f;
        // The allowed index shrinks as the modulator speeds up and reaches 0 at 0.3 cycles per
        // sample. At 0.014 cycles the limit is about 20, so an index of 4 stands; at 0.294 it is
        // about 0.02, so an index of 8 is nearly removed.
        const float limitedIndex = std::min(std::max(0.3f / mi - 1.f, 0.f), index);
        const float out = kyv::laneSine(kyv::twoPi * c0 + limitedIndex * mod);
        wrapped = c0 > c;
        // The share of this sample step that lies after the wrap. From phase 0.7 with an increment
        // of 0.45 the new phase is 0.15, and 0.15 / 0.45 gives 0.33. The clamp keeps the result
        // below 1 when the increment is tiny or negative.
        frac = wrapped ? std::clamp(c / std::max(1e-6f, inc), 0.f, 0.999f) : 0.f;
        return out;
    }
};

// The voices' FM oscillators run four to a set of lanes; each lane must follow the steps of one
// oscillator alone exactly, for settings in and far outside the usual ranges.
TEST(Voice, FmOscillatorLanesStepAsOneOscillatorAlone)
{
    struct Case
    {
        const char* name;
        float ratio, feedback, index, inc;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first four cases are playable settings and fill one set of lanes; the last four are
    // degenerate and fill the other. The wobble of 0.7 to 1.3 carries the modulator of the third
    // case, at 60 x 0.0049 = 0.294, back and forth across the 0.3 limit.
    const Case cases[] = {
        { "bell", 3.5f, 0.f, 4.f, 0.004f },
        { "full feedback, deep index", 1.f, 1.f, 12.f, 0.002f },
        { "modulator near 0.3 cycles", 60.f, 0.5f, 8.f, 0.0049f },
        { "carrier near the top", 0.5f, 0.3f, 2.f, 0.45f },
        { "standing still", 2.f, 0.7f, 3.f, 0.f },
        { "running backwards", -3.f, 1e9f, 5.f, -0.013f },
        { "huge increment", 2.f, 0.f, 1.f, 3e9f },
        { "broken increment", 2.f, 0.2f, 1.f, nan },
    };
    constexpr std::size_t count = std::size(cases);
    // The loops fill every lane of every set straight from the cases, so a count that leaves a set
    // partly filled would read past the array. Add cases in whole sets.
    static_assert(count % kyv::laneCount == 0);
    std::array<LoneFm, count> alone {};
    std::array<kyv::FmLanes, count / kyv::laneCount> lanes {};
    for (int sample = 0; sample < 3000; ++sample)
        for (std::size_t set = 0; set < lanes.size(); ++set)
        {
            kyv::FloatLanes ratio {}, feedback {}, index {}, inc {};
            for (int lane = 0; lane < kyv::laneCount; ++lane)
            {
                const Case& c = cases[set * kyv::laneCount + static_cast<std::size_t>(lane)];
                // A slow wobble of the increment, as cross modulation gives.
                const float wobble = 1.f + 0.3f * std::sin(0.01f * static_cast<float>(sample));
                ratio[lane] = c.ratio;
                feedback[lane] = c.feedback;
                index[lane] = c.index;
                inc[lane] = c.inc * wobble;
            }
            kyv::IntLanes wrapped {};
            kyv::FloatLanes frac {};
            const kyv::FloatLanes out = lanes[set].tick(ratio, feedback, index, inc, wrapped, frac);
            for (int lane = 0; lane < kyv::laneCount; ++lane)
            {
                const std::size_t k = set * kyv::laneCount + static_cast<std::size_t>(lane);
                bool wrappedAlone = false;
                float fracAlone = 0.f;
                // The lone oscillator gets the very values placed in the lane, wobble included, so
                // no separate rounding can come between the two.
                const float expected = alone[k].tick(ratio[lane], feedback[lane], index[lane], inc[lane], wrappedAlone, fracAlone);
                ASSERT_EQ(std::bit_cast<uint32_t>(out[lane]), std::bit_cast<uint32_t>(expected))
                    << cases[k].name << " sample " << sample;
                ASSERT_EQ(wrapped[lane] != 0, wrappedAlone) << cases[k].name << " sample " << sample;
                // The fraction has a meaning only when the phase has wrapped, so the lanes are
                // free to leave another value there otherwise.
                if (wrappedAlone)
                    ASSERT_EQ(frac[lane], fracAlone) << cases[k].name << " sample " << sample;
                // Comparing the phases after each step catches a difference in state on the sample
                // where it arises, even if the output does not show it yet.
                ASSERT_EQ(std::bit_cast<uint32_t>(lanes[set].phase[lane]), std::bit_cast<uint32_t>(alone[k].phase))
                    << cases[k].name << " sample " << sample;
                ASSERT_EQ(std::bit_cast<uint32_t>(lanes[set].modPhase[lane]), std::bit_cast<uint32_t>(alone[k].modPhase))
                    << cases[k].name << " sample " << sample;
            }
        }
}

} // namespace
