#include "engine/Synth.h"

#include "engine/Xorshift32.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

Stereo renderChunks(kyv::Synth& synth, const std::vector<int>& chunks)
{
    Stereo out;
    for (int n : chunks)
    {
        std::vector<float> l(static_cast<std::size_t>(n), 7.f);
        std::vector<float> r(static_cast<std::size_t>(n), 7.f);
        synth.render(l.data(), r.data(), n);
        out.left.insert(out.left.end(), l.begin(), l.end());
        out.right.insert(out.right.end(), r.begin(), r.end());
    }
    return out;
}

Stereo renderSamples(kyv::Synth& synth, int n)
{
    Stereo out { std::vector<float>(static_cast<std::size_t>(n)), std::vector<float>(static_cast<std::size_t>(n)) };
    synth.render(out.left.data(), out.right.data(), n);
    return out;
}

double rms(const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

// The draws a voice's generator makes from the seed of voice k.
std::vector<uint32_t> voiceSeedStates(uint32_t k, int draws)
{
    uint32_t state = 2654435761u * (1000u + 7919u * k) + 1u;
    std::vector<uint32_t> states;
    for (int i = 0; i < draws; ++i)
    {
        kyv::xorshift32(state);
        states.push_back(state);
    }
    return states;
}

float unitOf(uint32_t state)
{
    return static_cast<float>(static_cast<int32_t>(state)) * 4.656612873077393e-10f * 0.5f + 0.5f;
}

float signedOf(uint32_t state)
{
    return static_cast<float>(static_cast<int32_t>(state)) * 4.656612873077393e-10f;
}

TEST(Synth, FreshEngineRendersExactSilence)
{
    testing_support::FlushDenormals ftz;
    kyv::Synth synth(48000.f);
    const Stereo out = renderSamples(synth, 4096);
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ(out.left[i], 0.f) << i;
        ASSERT_EQ(out.right[i], 0.f) << i;
    }
}

TEST(Synth, RendersInBlocksOfAtMost16Samples)
{
    testing_support::FlushDenormals ftz;
    // Control values (here a fast LFO on the cutoff) move once per block, so a render call gives
    // the same samples as any split that keeps the 16-sample block boundaries, and different ones
    // when a split moves them.
    struct Case
    {
        std::vector<int> chunks;
        bool sameAsOneCall;
    };
    const Case cases[] = {
        { { 16, 16 }, true },
        { { 16, 16, 8 }, true },
        { { 32, 8 }, true },
        { { 48, 16 }, true },
        { { 20, 20 }, false },
        { { 8, 32 }, false },
        { { 1, 63 }, false },
    };
    for (const Case& c : cases)
    {
        int total = 0;
        for (int n : c.chunks)
            total += n;

        kyv::Synth whole(48000.f);
        kyv::Synth split(48000.f);
        for (kyv::Synth* s : { &whole, &split })
        {
            s->patch.unison = 2;
            s->patch.o1mode = 1; // supersaw
            s->patch.ftype = 3;
            s->patch.lfo1rate = 40.f;
            s->patch.lfo1wave = 0;
            s->patch.lfo1filt = 3.f;
            s->noteOn(57, 0.9f);
            s->noteOn(64, 0.6f);
        }
        const Stereo a = renderChunks(whole, { total });
        const Stereo b = renderChunks(split, c.chunks);
        EXPECT_EQ(a.left == b.left && a.right == b.right, c.sameAsOneCall) << c.chunks.size() << " chunks, " << total;
        EXPECT_EQ(whole.sampleCount, total);
        EXPECT_EQ(split.sampleCount, total);
        EXPECT_NE(rms(a.left, 0), 0.0);
    }
}

TEST(Synth, RenderAdvancesTheBeatPositionBlockByBlock)
{
    kyv::Synth synth(48000.f);
    synth.ppq = 3.0;
    synth.beatsPerSec = 2.5f;
    renderSamples(synth, 40);
    // Three blocks of 16, 16 and 8 samples, each adding beatsPerSec * m / rate in double.
    EXPECT_NEAR(synth.ppq, 3.0 + 2.5 * 40.0 / 48000.0, 1e-15);
    EXPECT_EQ(synth.sampleCount, 40);
    EXPECT_EQ(synth.renderCount, 1u);

    renderSamples(synth, 0);
    EXPECT_EQ(synth.renderCount, 2u);
    EXPECT_EQ(synth.sampleCount, 40);
}

TEST(Synth, NonFiniteBeatPositionOrTempoKeepsTheLastGoodOne)
{
    testing_support::FlushDenormals ftz;
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    for (double value : bad)
    {
        kyv::Synth synth(48000.f);
        synth.patch.lfo1sync = 9;
        synth.patch.lfo1filt = 2.f;
        synth.patch.lfo1wave = 4;
        synth.noteOn(60, 1.f);
        synth.ppq = 1.0;
        renderSamples(synth, 480);
        const double good = synth.ppq;

        synth.ppq = value;
        synth.beatsPerSec = static_cast<float>(value);
        const Stereo out = renderSamples(synth, 480);
        // 30 block advances, each rounded in double.
        constexpr double advanceRounding = 1e-12;
        EXPECT_NEAR(synth.ppq, good + 2.0 * 480.0 / 48000.0, advanceRounding);
        EXPECT_EQ(synth.beatsPerSec, 2.f);
        for (float s : out.left)
            ASSERT_TRUE(std::isfinite(s));
        EXPECT_TRUE(std::isfinite(synth.voices[0].lfo1Phase));
    }
}

TEST(Synth, SampleRateOutsideWhatAHostRunsFallsBackTo44100)
{
    testing_support::FlushDenormals ftz;
    struct Case
    {
        float rate;
        float used;
    };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 44100.f },
        { std::numeric_limits<float>::infinity(), 44100.f },
        { -std::numeric_limits<float>::infinity(), 44100.f },
        { 0.f, 44100.f },
        { -48000.f, 44100.f },
        { 0.1f, 44100.f },     // would leave the reverse echo a ring of no samples
        { 7999.f, 44100.f },
        { 768001.f, 44100.f },
        { 1e12f, 44100.f },    // would ask for terabytes of delay lines
        { 8000.f, 8000.f },
        { 768000.f, 768000.f },
    };
    for (const Case& c : cases)
    {
        kyv::Synth synth(c.rate);
        EXPECT_EQ(synth.sampleRate, c.used) << c.rate;
        EXPECT_EQ(synth.oversampledRate, 2.f * c.used) << c.rate;
        // Every effect on, the reverse echo among them: each must have buffers to run in.
        synth.patch.rvsmix = 0.5f;
        synth.patch.dlymix = 0.5f;
        synth.patch.revmix = 0.5f;
        synth.patch.chorus = 3;
        synth.patch.motdepth = 0.5f;
        synth.noteOn(60, 1.f);
        const Stereo out = renderSamples(synth, 256);
        for (float s : out.left)
            ASSERT_TRUE(std::isfinite(s)) << c.rate;
    }
}

TEST(Synth, VoicesAreSeededAlikeInEveryEngine)
{
    kyv::Synth a(44100.f);
    kyv::Synth b(96000.f);
    for (uint32_t k = 0; k < 16; ++k)
    {
        const std::vector<uint32_t> states = voiceSeedStates(k, 8);
        const kyv::Voice& v = a.voices[k];
        for (std::size_t j = 0; j < 7; ++j)
            EXPECT_EQ(v.ssPhase[j], unitOf(states[j])) << "voice " << k << " saw " << j;
        EXPECT_EQ(v.lfo1Phase, unitOf(states[7])) << k;
        EXPECT_EQ(v.rng, states[7]) << k;
        EXPECT_EQ(v.lfo2Phase, 0.f);
        EXPECT_EQ(v.lfo1Rng, 2463534242u);

        EXPECT_EQ(b.voices[k].ssPhase, v.ssPhase);
        EXPECT_EQ(b.voices[k].lfo1Phase, v.lfo1Phase);
        EXPECT_EQ(b.voices[k].rng, v.rng);
    }
    uint32_t voice0 = 145972073u;
    kyv::xorshift32(voice0);
    EXPECT_EQ(a.voices[0].ssPhase[0], unitOf(voice0));
}

TEST(Synth, DisplayShowsTheNewestHeldVoice)
{
    testing_support::FlushDenormals ftz;
    kyv::Synth synth(48000.f);
    synth.patch.mods[0] = { 9, 16, 1.f }; // RANDOM -> NOISE (scale 1)
    synth.patch.mods[1] = { 8, 1, 0.5f }; // KEY -> PITCH (scale 24)
    synth.noteOn(72, 1.f);
    renderSamples(synth, 16);

    // Voice 0's ninth draw is its note's random value; LFO 1 (TRI, 0.5 Hz) starts from the eighth
    // and LFO 2 (SINE, 3 Hz) from 0, each advanced by one 32-sample block.
    const std::vector<uint32_t> states = voiceSeedStates(0, 9);
    const float dt = 32.f / 96000.f;
    const float lfo1Phase = unitOf(states[7]) + 0.5f * dt;
    // The expected LFO values are recomputed here in a slightly different operation order.
    constexpr float lfoRounding = 1e-6f;
    EXPECT_EQ(synth.display[16], signedOf(states[8]));
    EXPECT_FLOAT_EQ(synth.display[1], 0.5f * 0.2f * 24.f);
    EXPECT_NEAR(synth.display[18], 1.f - 4.f * std::abs(lfo1Phase - 0.5f), lfoRounding);
    EXPECT_NEAR(synth.display[19], std::sin(6.28318548f * 3.f * dt), lfoRounding);
    for (int d : { 0, 2, 3, 9, 12, 17 })
        EXPECT_EQ(synth.display[static_cast<std::size_t>(d)], 0.f) << d;

    // A newer note takes over the display.
    synth.noteOn(48, 1.f);
    renderSamples(synth, 16);
    EXPECT_FLOAT_EQ(synth.display[1], 0.5f * -0.2f * 24.f);

    // With every key released the sums clear and the LFO values stay.
    synth.noteOff(72);
    synth.noteOff(48);
    const float lfo1 = synth.display[18];
    const float lfo2 = synth.display[19];
    renderSamples(synth, 16);
    for (std::size_t d = 0; d < 18; ++d)
        EXPECT_EQ(synth.display[d], 0.f) << d;
    EXPECT_EQ(synth.display[18], lfo1);
    EXPECT_EQ(synth.display[19], lfo2);
}

TEST(Synth, DisplayPrefersTheLowerIndexAmongVoicesOfOneNote)
{
    testing_support::FlushDenormals ftz;
    kyv::Synth synth(48000.f);
    synth.patch.unison = 2;
    synth.patch.mods[0] = { 9, 16, 1.f };
    synth.noteOn(60, 1.f);
    renderSamples(synth, 16);
    ASSERT_EQ(synth.voices[0].order, synth.voices[1].order);
    ASSERT_NE(synth.voices[0].noteRandom, synth.voices[1].noteRandom);
    EXPECT_EQ(synth.display[16], synth.voices[0].noteRandom);
}

// A pure sine (FM with index 0) played in the voice loop, quiet enough that the filter's
// saturator adds no audible harmonics.
Stereo renderSine(int note, float rate, int samples)
{
    kyv::Synth synth(rate);
    synth.patch.o1mode = 2;
    synth.patch.fm1index = 0.f;
    synth.patch.o1lvl = 0.02f;
    synth.patch.o2lvl = 0.f;
    synth.patch.drift = 0.f;
    synth.patch.ftype = 3;
    synth.patch.cutoff = 20000.f;
    synth.patch.keytrack = 1.f;
    synth.patch.drive = 0.f;
    synth.patch.as = 1.f;
    synth.noteOn(note, 1.f);
    return renderSamples(synth, samples);
}

TEST(Synth, ToneAboveTheOutputNyquistIsSuppressedNotFolded)
{
    testing_support::FlushDenormals ftz;
    // Note 142 is 29.8 kHz: above 24 kHz, it would fold to 18.2 kHz. Note 133 (17.7 kHz) is the
    // loudness reference in the pass band.
    const Stereo high = renderSine(142, 48000.f, 24000);
    const Stereo reference = renderSine(133, 48000.f, 24000);
    const double referenceLevel = rms(reference.left, 4800);
    ASSERT_GT(referenceLevel, 1e-4);
    EXPECT_LT(rms(high.left, 4800), referenceLevel * 1e-3); // at least 60 dB down
}

TEST(Synth, PitchFollowsNoteOctavesBendAndTuning)
{
    testing_support::FlushDenormals ftz;
    struct Case
    {
        const char* name;
        int note;
        float o1oct, o2oct, o2semi, o2fine;
        bool osc2Only;
        float bendRange, pitchBend;
        double expectedHz;
    };
    const Case cases[] = {
        { "A4", 69, 0.f, 0.f, 0.f, 0.f, false, 2.f, 0.f, 440.0 },
        { "osc 1 up an octave", 69, 1.f, 0.f, 0.f, 0.f, false, 2.f, 0.f, 880.0 },
        { "osc 1 down two octaves", 69, -2.f, 0.f, 0.f, 0.f, false, 2.f, 0.f, 110.0 },
        { "note 57", 57, 0.f, 0.f, 0.f, 0.f, false, 2.f, 0.f, 220.0 },
        { "full bend up, range 2", 69, 0.f, 0.f, 0.f, 0.f, false, 2.f, 1.f, 440.0 * std::pow(2.0, 2.0 / 12.0) },
        { "half bend down, range 12", 69, 0.f, 0.f, 0.f, 0.f, false, 12.f, -0.5f, 440.0 * std::pow(2.0, -0.5) },
        { "osc 2 plain", 69, 0.f, 0.f, 0.f, 0.f, true, 2.f, 0.f, 440.0 },
        { "osc 2 a fifth up", 69, 0.f, 0.f, 7.f, 0.f, true, 2.f, 0.f, 440.0 * std::pow(2.0, 7.0 / 12.0) },
        { "osc 2 fine", 69, 0.f, 0.f, 0.f, 0.08f, true, 2.f, 0.f, 440.0 * std::pow(2.0, 0.08 / 12.0) },
        { "osc 2 octave down and fine", 69, 0.f, -1.f, 0.f, 0.5f, true, 2.f, 0.f, 220.0 * std::pow(2.0, 0.5 / 12.0) },
    };
    for (const Case& c : cases)
    {
        kyv::Synth synth(48000.f);
        synth.patch.drift = 0.f;
        synth.patch.o1oct = c.o1oct;
        synth.patch.o2oct = c.o2oct;
        synth.patch.o2semi = c.o2semi;
        synth.patch.o2fine = c.o2fine;
        synth.patch.o1lvl = c.osc2Only ? 0.f : 0.8f;
        synth.patch.o2lvl = c.osc2Only ? 0.8f : 0.f;
        synth.patch.bend = c.bendRange;
        synth.pitchBend = c.pitchBend;
        synth.noteOn(c.note, 1.f);
        const Stereo out = renderSamples(synth, 36000);
        // The strongest line found by search, not a line looked for where it should be: an
        // oscillator an octave low would still show a harmonic at the expected frequency.
        const testing_support::Line line = testing_support::strongestLine(out.left, 48000.0, 16384);
        EXPECT_NEAR(line.hz, c.expectedHz, 0.05) << c.name;
    }
}

TEST(Synth, SteadyPlayAllocatesNothing)
{
    testing_support::FlushDenormals ftz;
    kyv::Synth synth(48000.f);
    synth.patch.pglide = true;
    synth.patch.glide = 0.3f;
    synth.patch.unison = 2;
    std::vector<float> l(512), r(512);

    // First use builds the shared step table and wave bank; that is allowed to allocate.
    synth.patch.o2mode = 3;
    synth.noteOn(60, 1.f);
    synth.render(l.data(), r.data(), 512);
    synth.releaseAll();

    testing_support::AllocationCounter counter;
    for (int round = 0; round < 4; ++round)
    {
        synth.patch.o1mode = round;
        for (int key : { 60, 64, 67, 72, 76, 79, 84, 88, 91 })
            synth.noteOn(key, 0.8f);
        synth.render(l.data(), r.data(), 512);
        synth.noteOff(64);
        synth.noteOn(62, 0.5f);
        synth.render(l.data(), r.data(), 300);
        synth.noteOff(60);
        synth.noteOff(62);
        synth.render(l.data(), r.data(), 512);
        synth.patch.mono = round % 2 == 1;
        synth.noteOn(50, 1.f);
        synth.noteOn(53, 1.f);
        synth.noteOff(53);
        synth.render(l.data(), r.data(), 64);
        synth.releaseAll();
        synth.patch.mono = false;
        synth.render(l.data(), r.data(), 512);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace

TEST(Synth, SkippingSilenceChangesNoOutputBitWhenANoteArrivesInsideABlock)
{
    testing_support::FlushDenormals ftz; // as in the audio callback: the tails reach exact zeros
    constexpr float rate = 48000.f;
    // Effects whose tails die out to exact zeros, so that the engine goes silent again after the
    // first note and wakes for the second; with the reverb on as well, it is silent only before
    // its first note (under flush-to-zero the reverb's tail never ends).
    auto withEffects = [](bool reverb) {
        kyv::Patch p;
        p.chorus = 1;
        p.motdepth = 0.4f;
        p.rvsmix = 0.4f;
        p.rvsfb = 0.f;
        p.mdrive = 0.3f;
        p.revmix = reverb ? 0.3f : 0.f;
        p.ar = 0.05f;
        return p;
    };
    for (const bool reverb : { false, true })
    {
        kyv::Synth skipping(rate);
        kyv::Synth reference(rate);
        reference.skipSilence = false;
        for (kyv::Synth* synth : { &skipping, &reference })
            synth->patch = withEffects(reverb);

        std::vector<float> left(512), right(512), refLeft(512), refRight(512);
        int rendered = 0;
        int firstDifference = -1;
        bool silentBeforeSecondNote = false;
        // Renders n samples in both engines and compares them bit for bit.
        auto render = [&](int n) {
            skipping.render(left.data(), right.data(), n);
            reference.render(refLeft.data(), refRight.data(), n);
            for (int i = 0; i < n && firstDifference < 0; ++i)
                if (std::bit_cast<uint32_t>(left[i]) != std::bit_cast<uint32_t>(refLeft[i])
                    || std::bit_cast<uint32_t>(right[i]) != std::bit_cast<uint32_t>(refRight[i]))
                    firstDifference = rendered + i;
            rendered += n;
        };
        auto note = [&](bool on) {
            for (kyv::Synth* synth : { &skipping, &reference })
                on ? synth->noteOn(57, 0.8f) : synth->noteOff(57);
        };

        render(512);
        render(7); // the note arrives 7 samples into a block
        note(true);
        for (int b = 0; b < 20; ++b)
            render(512);
        note(false);
        // 8.5 s: the release, the DC blocker's slow decay to exact zeros and the echo's 4.2 s ring.
        for (int b = 0; b < 800; ++b)
            render(512);
        silentBeforeSecondNote = skipping.fx.silent(skipping.patch, 0);
        render(300);
        note(true);
        for (int b = 0; b < 20; ++b)
            render(512);

        EXPECT_EQ(firstDifference, -1) << "reverb " << reverb;
        EXPECT_EQ(silentBeforeSecondNote, ! reverb) << "reverb " << reverb;
    }
}
