/*
 * Checks a pair of synth engines played as one instrument: a note-on goes to the active engine, a
 * note-off to the engine that took the key, and an engine switched away from rings on until it
 * falls silent. Most tests drive the pair through Rig, which prepares it and renders in blocks,
 * and then read engine state directly: held keys, voices, glide memory and sample counts. The
 * others compare the mix with lone engines, or count allocations with the pair played directly and
 * through the performer.
 */
#include "processor/DualSynth.h"
#include "engine/Performer.h"

#include "engine/BlepTable.h"
#include "engine/WaveBank.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr float rate = 48000.f;

// A voice in its release tail still sounds but is not counted, so zero here does not mean that the
// engine is silent.
int unreleasedVoices(const kyv::Synth& engine)
{
    int count = 0;
    for (const kyv::Voice& v : engine.voices)
        if (v.aenvStage != 0 && !v.released)
            ++count;
    return count;
}

struct Rig
{
    orx::DualSynth dual;
    // As long as the largest chunk render() asks for. Each chunk starts again at index 0, so only
    // the last one can be read afterwards.
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

    Rig() { dual.prepare(rate, 512); }

    void render(int samples)
    {
        // Splits the request into blocks of at most 512: 1024 samples give two full blocks, 100
        // samples one block of 100.
        for (int done = 0; done < samples; done += 512)
            dual.render(left.data(), right.data(), std::min(512, samples - done));
    }

    // Renders until engine e has gone silent; false when it still sounds after two seconds.
    bool renderUntilSilent(int e)
    {
        // Two seconds are 96000 samples, so at most 188 blocks are rendered. Silence is tested
        // before each block, so an engine that is already silent is not advanced.
        for (int done = 0; done < 2 * static_cast<int>(rate); done += 512)
        {
            if (!dual.sounds(e))
                return true;
            render(512);
        }
        return !dual.sounds(e);
    }
};

TEST(DualSynth, PrepareMakesEngineZeroActiveWithNoRouting)
{
    Rig rig;
    // A note and a switch give the second prepare something to undo: an entry in owns, a sounding
    // engine and engine 1 as the active one.
    rig.dual.noteOn(60, 0.8f);
    rig.dual.switchEngine();
    // Kept only for comparing addresses; it must not be read through once prepare has replaced the
    // engine.
    const kyv::Synth* oldEngine0 = rig.dual.engines[0].get();
    rig.dual.prepare(rate, 256);
    EXPECT_EQ(rig.dual.active, 0);
    EXPECT_TRUE(rig.dual.owns.empty());
    EXPECT_GE(rig.dual.owns.capacity(), 256u);
    // The room asked for is 4096 samples although the block size given is 256; the allocation test
    // below renders 4096 at a time after preparing for 512.
    EXPECT_GE(rig.dual.scratchL.capacity(), 4096u);
    EXPECT_NE(rig.dual.engines[0].get(), oldEngine0);
    EXPECT_FALSE(rig.dual.sounds(0));
    EXPECT_FALSE(rig.dual.sounds(1));
}

TEST(DualSynth, NotesFollowTheEngineThatTookThem)
{
    struct Op
    {
        enum Kind { on, off, change } kind;
        int key = 0;
    };
    struct Case
    {
        const char* name;
        std::vector<Op> ops;
        // The engine that must be active after the last operation; one change leaves 1, two bring
        // back 0.
        int active;
        // Compared as whole vectors, so the order in which the keys were pressed counts too.
        std::vector<int> held0, held1;
        int sounding0, sounding1; // voices sounding and not released
    };
    using K = Op::Kind;
    // In the third case 60 and 64 go to engine 0 and 70 to engine 1. The second change returns to
    // engine 0, which still sounds and is released first: it ends with no held keys, while 70
    // stays held on engine 1.
    const Case cases[] = {
        { "the old chord rings on while the new one plays",
          { { K::on, 60 }, { K::on, 64 }, { K::on, 67 }, { K::change }, { K::on, 62 }, { K::on, 65 } },
          1, { 60, 64, 67 }, { 62, 65 }, 3, 2 },
        { "releasing the old keys releases them on the old engine",
          { { K::on, 60 }, { K::on, 64 }, { K::change }, { K::on, 62 }, { K::off, 60 }, { K::off, 64 } },
          1, {}, { 62 }, 0, 1 },
        { "two changes release the engine that becomes active again",
          { { K::on, 60 }, { K::on, 64 }, { K::change }, { K::on, 70 }, { K::change } },
          0, {}, { 70 }, 0, 1 },
        { "after two changes the old keys' note-offs are ignored",
          { { K::on, 60 }, { K::on, 64 }, { K::change }, { K::on, 70 }, { K::change }, { K::on, 72 },
            { K::off, 60 }, { K::off, 64 } },
          0, { 72 }, { 70 }, 1, 1 },
        { "the same note on both engines: first note-off to the first engine",
          { { K::on, 60 }, { K::change }, { K::on, 60 }, { K::off, 60 } },
          1, {}, { 60 }, 0, 1 },
        { "the same note on both engines: second note-off to the second engine",
          { { K::on, 60 }, { K::change }, { K::on, 60 }, { K::off, 60 }, { K::off, 60 } },
          1, {}, {}, 0, 0 },
        { "a note-off without its note-on goes to the active engine and is ignored",
          { { K::on, 60 }, { K::change }, { K::off, 61 } },
          1, { 60 }, {}, 1, 0 },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        for (const Op& op : c.ops)
        {
            if (op.kind == K::on)
                rig.dual.noteOn(op.key, 0.8f);
            else if (op.kind == K::off)
                rig.dual.noteOff(op.key);
            else
                rig.dual.switchEngine();
            // A short render after each operation makes the next one meet engines that have run,
            // not a batch of events at one instant.
            rig.render(64);
        }
        EXPECT_EQ(rig.dual.active, c.active) << c.name;
        EXPECT_EQ(rig.dual.engines[0]->held, c.held0) << c.name;
        EXPECT_EQ(rig.dual.engines[1]->held, c.held1) << c.name;
        EXPECT_EQ(unreleasedVoices(*rig.dual.engines[0]), c.sounding0) << c.name;
        EXPECT_EQ(unreleasedVoices(*rig.dual.engines[1]), c.sounding1) << c.name;
    }
}

TEST(DualSynth, ASilentEngineBecomesActiveUntouched)
{
    // A chord leaves its poly-glide memory behind; only a release of the engine forgets it.
    struct Case
    {
        const char* name;
        bool letItFallSilent;
        bool keepsGlideMemory;
    };
    const Case cases[] = {
        { "silent: only the index flips", true, true },
        { "still sounding: released first", false, false },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        for (auto& engine : rig.dual.engines)
        {
            // Poly glide must be on for the chord to fill pgNotes, which this test reads as the
            // trace of a release. The short ar lets the tail end within the two seconds that
            // renderUntilSilent allows.
            engine->patch.pglide = true;
            engine->patch.glide = 0.1f;
            engine->patch.ar = 0.01f;
        }
        rig.dual.noteOn(60, 0.8f);
        rig.dual.noteOn(64, 0.8f);
        rig.render(512);
        ASSERT_FALSE(rig.dual.engines[0]->pgNotes.empty());
        rig.dual.noteOff(60);
        rig.dual.noteOff(64);
        // Nothing is rendered between the note-offs and this switch, so in the second case engine
        // 0 is still sounding when it is switched back to.
        rig.dual.switchEngine();
        if (c.letItFallSilent)
            ASSERT_TRUE(rig.renderUntilSilent(0)) << c.name;
        rig.dual.switchEngine();
        EXPECT_EQ(rig.dual.active, 0) << c.name;
        EXPECT_EQ(!rig.dual.engines[0]->pgNotes.empty(), c.keepsGlideMemory) << c.name;
    }
}

TEST(DualSynth, TheInactiveEngineRendersOnlyWhileItSounds)
{
    Rig rig;
    for (auto& engine : rig.dual.engines)
        engine->patch.ar = 0.01f;
    rig.dual.noteOn(60, 0.8f);
    rig.dual.switchEngine();
    rig.dual.noteOn(64, 0.8f);
    rig.render(1024);
    // Engine 0 still holds key 60, so both engines were rendered for the full 1024 samples.
    EXPECT_EQ(rig.dual.engines[0]->sampleCount, 1024);
    EXPECT_EQ(rig.dual.engines[1]->sampleCount, 1024);

    rig.dual.noteOff(60);
    ASSERT_TRUE(rig.renderUntilSilent(0));
    // Taken once engine 0 is silent: from here its count must stand still while the active
    // engine's grows by every sample rendered.
    const int64_t stoppedAt = rig.dual.engines[0]->sampleCount;
    const int64_t activeBefore = rig.dual.engines[1]->sampleCount;
    rig.render(4096);
    EXPECT_EQ(rig.dual.engines[0]->sampleCount, stoppedAt);
    EXPECT_EQ(rig.dual.engines[1]->sampleCount, activeBefore + 4096);

    // Active again, it renders from where it stopped.
    rig.dual.switchEngine();
    rig.render(100);
    EXPECT_EQ(rig.dual.engines[0]->sampleCount, stoppedAt + 100);
}

TEST(DualSynth, OutputIsTheActiveEnginePlusTheSoundingOne)
{
    // Two lone engines given the same notes render what the pair mixes, sample for sample.
    kyv::Synth lone0(rate), lone1(rate);
    // The lone engines need the same rate, patch and order of events as the pair, since the
    // samples are compared for exact equality.
    lone0.patch.ar = lone1.patch.ar = 0.01f;
    Rig rig;
    for (auto& engine : rig.dual.engines)
        engine->patch.ar = 0.01f;

    rig.dual.noteOn(60, 0.8f);
    lone0.noteOn(60, 0.8f);
    rig.dual.switchEngine();
    rig.dual.noteOn(67, 0.6f);
    lone1.noteOn(67, 0.6f);

    std::vector<float> l0(512), r0(512), l1(512), r1(512);
    bool sawBoth = false, sawActiveAlone = false;
    for (int block = 0; block < 100; ++block)
    {
        if (block == 10)
        {
            rig.dual.noteOff(60);
            lone0.noteOff(60);
        }
        // Asked before rendering, because the tail may end inside this block and its last samples
        // still belong in the mix.
        const bool otherSounds = rig.dual.sounds(0);
        rig.dual.render(rig.left.data(), rig.right.data(), 512);
        lone1.render(l1.data(), r1.data(), 512);
        // lone0 advances only in blocks where engine 0 sounds, which keeps the two in step.
        if (otherSounds)
            lone0.render(l0.data(), r0.data(), 512);
        for (int i = 0; i < 512; ++i)
        {
            const float expectedL = otherSounds ? l1[i] + l0[i] : l1[i];
            const float expectedR = otherSounds ? r1[i] + r0[i] : r1[i];
            ASSERT_EQ(rig.left[i], expectedL) << "block " << block << ", sample " << i;
            ASSERT_EQ(rig.right[i], expectedR) << "block " << block << ", sample " << i;
        }
        sawBoth = sawBoth || otherSounds;
        sawActiveAlone = sawActiveAlone || !otherSounds;
    }
    // Without these two checks the loop could pass having compared only one of the two situations.
    EXPECT_TRUE(sawBoth);
    EXPECT_TRUE(sawActiveAlone);
}

TEST(DualSynth, RendersWithoutAllocatingWithinThePreparedSize)
{
    orx::DualSynth dual;
    dual.prepare(rate, 512);
    std::vector<float> left(4096), right(4096);
    // Key 60 rings on engine 0 when counting starts, so the first counted render has to mix two
    // engines.
    dual.noteOn(60, 0.8f);
    dual.switchEngine();
    kyv::blepTable(); // the shared tables are built at preparation, never while counting
    kyv::waveBank();

    testing_support::AllocationCounter counter;
    dual.noteOn(64, 0.8f);
    dual.render(left.data(), right.data(), 4096);
    dual.render(left.data(), right.data(), 333);
    dual.noteOff(60);
    dual.noteOff(64);
    // Back to engine 0 while its tail may still sound, so the count covers the switch as well as
    // notes and rendering.
    dual.switchEngine();
    dual.render(left.data(), right.data(), 4096);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(dual.sounds(0) || dual.sounds(1));
}

// The performer over the real engine pair, at the limits of one keyboard and past them: every
// key with a sixteen-note chord played directly, then arpeggiated as chords over four octaves, a
// key struck again and again, and poly glide in unison: nothing is allocated on the way.
TEST(DualSynth, ThePerformerPlaysItAtTheLimitsWithoutAllocating)
{
    orx::DualSynth dual;
    dual.prepare(rate, 512);
    kyv::blepTable();
    kyv::waveBank();
    kyv::PerformerT<orx::DualSynth> performer(dual, rate);
    // Room for all sixteen offsets is made before counting starts.
    performer.intervals.reserve(16);
    performer.chordOn = true;
    // Offsets from the struck key; at the ends of the keyboard they leave the range 0 to 127, as
    // key 0 with -24 does.
    performer.intervals = { -24, -12, -7, -5, -3, 0, 2, 3, 4, 5, 7, 9, 11, 12, 19, 24 };
    for (auto& engine : dual.engines)
    {
        engine->patch.pglide = true;
        engine->patch.glide = 0.3f;
        engine->patch.unison = 4;
    }
    std::vector<float> left(512), right(512);
    const auto render = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            performer.render(left.data(), right.data(), 512, 120.0, 0.0);
    };

    testing_support::AllocationCounter counter;
    for (int key = 0; key < 128; ++key)
        performer.keyOn(key, 0.8f);
    render(2);
    // Every key is still down, so the strikes that follow reach the other engine while the first
    // has a full load.
    dual.switchEngine();
    // No key-off comes between these strikes, and the loop below lifts key 60 only once.
    for (int i = 0; i < 300; ++i)
        performer.keyOn(60, 0.7f);
    render(2);
    for (int key = 0; key < 128; ++key)
        performer.keyOff(key);
    performer.arpOn = true;
    performer.arpMode = 6; // every held note at once
    performer.arpOct = 4;
    performer.arpRate = 0.0625f;
    for (int key = 0; key < 128; ++key)
        performer.keyOn(key, 0.8f);
    render(40);
    performer.allOff();
    render(2);
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
