#include "ProcessorHarness.h"
#include "support/AllocationCounter.h"

#include "factory/FactoryBank.h"
#include "factory/PatchCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace processor_testing;

TEST(PluginProcessor, ExposesOneParameterPerTableRowInRowOrder)
{
    Harness h;
    const auto& params = h.proc->getParameters();
    ASSERT_EQ(params.size(), 139);
    ASSERT_EQ(orx::defs().size(), 139u);
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(orx::defs()[static_cast<size_t>(i)].id)) << i;
        EXPECT_EQ(p->getName(100), juce::String(orx::defs()[static_cast<size_t>(i)].name)) << i;
    }
}

TEST(PluginProcessor, SkewedRangesPutTheCentreAtMidTravel)
{
    Harness h;
    for (const auto& row : orx::defs())
    {
        if (row.kind != orx::ParamDef::Float || row.centre == 0.f || !(row.min < row.centre && row.centre < row.max))
            continue;
        const auto& range = h.proc->apvts.getParameterRange(row.id);
        EXPECT_NEAR(range.convertFrom0to1(0.5f), row.centre, row.centre * 1e-4f) << row.id;
    }
}

// Each row kind becomes the matching host parameter class, with the row's default as the host's
// default (a float default goes through the normalised range: a few float steps of rounding).
TEST(PluginProcessor, ParameterClassesAndDefaultsFollowTheRowKinds)
{
    Harness h;
    for (const auto& row : orx::defs())
    {
        auto* param = h.proc->apvts.getParameter(row.id);
        ASSERT_NE(param, nullptr) << row.id;
        switch (row.kind)
        {
            case orx::ParamDef::Float:
                EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(param), nullptr) << row.id;
                break;
            case orx::ParamDef::Int:
                EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(param), nullptr) << row.id;
                break;
            case orx::ParamDef::Bool:
                EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(param), nullptr) << row.id;
                break;
            case orx::ParamDef::Choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*>(param);
                ASSERT_NE(choice, nullptr) << row.id;
                EXPECT_EQ(choice->choices, row.choices) << row.id;
                break;
            }
        }
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
        const float hostDefault = ranged->convertFrom0to1(param->getDefaultValue());
        EXPECT_NEAR(hostDefault, row.def, 4.f * 0x1p-24f * (row.max - row.min)) << row.id;
    }
}

// setValue clamps to the range, snaps whole-number rows and ignores what it can't place.
TEST(PluginProcessor, SetValueClampsSnapsAndIgnoresUnknownIds)
{
    Harness h;
    struct Case { const char* id; float value; const char* readId; float expected; };
    const Case cases[] = {
        { "cutoff", 50000.f, "cutoff", 20000.f },
        { "cutoff", -5.f, "cutoff", 20.f },
        { "unison", 2.6f, "unison", 3.f },
        { "unison", 9.f, "unison", 4.f },
        { "ftype", 4.f, "ftype", 4.f },
        { "mono", 1.f, "mono", 1.f },
        { "res", 0.25f, "res", 0.25f },
        { "nosuchid", 1.f, "res", 0.25f },               // unknown id: nothing changes
        { "res", std::nanf(""), "res", 0.25f },          // not a number: nothing changes
    };
    for (const auto& c : cases)
    {
        h.proc->setValue(c.id, c.value);
        EXPECT_EQ(h.raw(c.readId), c.expected) << c.id << " " << c.value;
    }
}

TEST(PluginProcessor, AnswersTheHostsQuestions)
{
    Harness h;
    auto& p = *h.proc;
    EXPECT_EQ(p.getName(), "ORNIVA X");
    EXPECT_EQ(p.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}

TEST(PluginProcessor, AcceptsMonoAndStereoOutputOnly)
{
    Harness h;
    struct Case { juce::AudioChannelSet set; bool supported; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.set);
        EXPECT_EQ(h.proc->checkBusesLayoutSupported(layout), c.supported) << c.set.getDescription();
    }
}

TEST(PluginProcessor, ProgramsAreTheFactorySounds)
{
    Harness h;
    auto& p = *h.proc;
    const auto& bank = orx::factoryBank();
    ASSERT_EQ(p.getNumPrograms(), 684);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        ASSERT_EQ(p.getProgramName(i), juce::String(bank[static_cast<size_t>(i)].name)) << i;
    EXPECT_EQ(p.getProgramName(-1), "");
    EXPECT_EQ(p.getProgramName(684), "");

    p.setCurrentProgram(7);
    EXPECT_EQ(p.getCurrentProgram(), 7);
    EXPECT_EQ(p.soundName, juce::String(bank[7].name));
    p.setCurrentProgram(5000);
    EXPECT_EQ(p.getCurrentProgram(), 7);
}

TEST(PluginProcessor, StartsWithTheFirstFactorySoundAndFilledMemories)
{
    Harness h;
    auto& p = *h.proc;
    EXPECT_EQ(p.soundName, "808 Glide Sub");
    EXPECT_EQ(p.soundCategory, "BASS");
    EXPECT_EQ(p.currentFactory, 0);
    EXPECT_EQ(p.currentMemory, -1);
    EXPECT_FALSE(p.soundChanged.load());

    const int expectedSounds[] = { 0, 42, 85, 128, 171, 213, 256, 299, 342, 384, 427, 470, 513, 555, 598, 641 };
    const auto& bank = orx::factoryBank();
    for (int k = 0; k < 16; ++k)
    {
        const auto& memory = p.memories[static_cast<size_t>(k)];
        ASSERT_TRUE(memory.isFilled()) << k;
        const char* expected = bank[static_cast<size_t>(expectedSounds[k])].name;
        EXPECT_EQ(memory.name, juce::String(expected)) << k;
        EXPECT_EQ(memory.state.getProperty("name").toString(), juce::String(expected)) << k;
    }
}

// Every instance starts with the memories that loading and storing each sound gives, and a
// memory changed in one instance stays as it was in another.
TEST(PluginProcessor, EachInstanceStartsWithTheSameMemoriesOfItsOwn)
{
    Harness first;
    Harness second;
    auto& a = *first.proc;
    auto& b = *second.proc;

    const int bankSize = static_cast<int>(orx::factoryBank().size());
    for (int k = 0; k < orx::numMemories; ++k)
    {
        a.loadFactory(bankSize * k / orx::numMemories);
        const auto stored = a.captureSoundState().toXmlString();
        EXPECT_EQ(b.memories[static_cast<size_t>(k)].state.toXmlString(), stored) << k;
    }

    const auto untouched = b.memories[3].state.toXmlString();
    a.loadFactory(7);
    a.storeMemory(3);
    a.memories[5].state = {};
    EXPECT_EQ(b.memories[3].state.toXmlString(), untouched);
    EXPECT_TRUE(b.memories[5].isFilled());
    b.recallMemory(3);
    EXPECT_EQ(b.soundName, b.memories[3].name);
    EXPECT_EQ(a.soundName, juce::String(orx::factoryBank()[7].name));
}

TEST(PluginProcessor, SilentAndUntouchedBeforePreparation)
{
    juce::ScopedJuceInitialiser_GUI init;
    orx::OrnivaProcessor p;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.applyGain(0.f);
    buffer.setSample(0, 3, 1.f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), 0);
    p.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.f);
    EXPECT_EQ(midi.getNumEvents(), 1);
}

TEST(PluginProcessor, PlaysANoteAtItsPitch)
{
    struct Case { int note; int bend; double expectedSemis; };
    const Case cases[] = {
        { 69, 8192, 69.0 },  // centre: no bend
        { 57, 8192, 57.0 },
        { 69, 16383, 71.0 }, // full up, bend range 2
        { 69, 0, 67.0 },     // full down clamps to -1
    };
    for (const auto& c : cases)
    {
        Harness h;
        loadPlainTriangle(*h.proc);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::pitchWheel(1, c.bend), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, c.note, 1.f), 0);
        const auto out = h.render(0.6, midi);
        // The first 0.1 s hold the attack and the bend's smoothing.
        const double hz = measuredFrequency(out, static_cast<size_t>(0.1 * testRate));
        EXPECT_NEAR(hz, noteHz(c.expectedSemis), noteHz(c.expectedSemis) * 0.002) << c.note << " bend " << c.bend;
        EXPECT_FLOAT_EQ(h.proc->meters.pitchBend.load(), c.bend == 8192 ? 0.f : (c.bend > 8192 ? 1.f : -1.f));
    }
}

TEST(PluginProcessor, MonoOutputIsTheMeanOfTheStereoRender)
{
    Harness stereo(2), mono(1);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 10);
    midi.addEvent(juce::MidiMessage::noteOn(1, 55, 0.8f), 200);
    const auto left = stereo.render(0.2, midi, 0);
    ASSERT_GT(*std::max_element(left.begin(), left.end()), 0.01f);

    Harness again(2);
    const auto right = again.render(0.2, midi, 1);
    const auto folded = mono.render(0.2, midi, 0);
    ASSERT_EQ(folded.size(), left.size());
    for (size_t i = 0; i < folded.size(); ++i)
        ASSERT_EQ(folded[i], (left[i] + right[i]) * 0.5f) << i;
}

TEST(PluginProcessor, PublishesMeters)
{
    Harness h;
    loadPlainTriangle(*h.proc);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, 1.f), 0);
    h.render(0.1, midi);
    const auto& m = h.proc->meters;
    EXPECT_FLOAT_EQ(m.modWheel.load(), 64.f / 127.f);
    EXPECT_GE(m.voices.load(), 2);
    EXPECT_FLOAT_EQ(m.peak.load(), std::max(h.buffer.getMagnitude(0, 0, testBlock), h.buffer.getMagnitude(1, 0, testBlock)));
    EXPECT_GT(m.peak.load(), 0.f);
    EXPECT_GT(m.beatPos.load(), 0.0);
}

TEST(PluginProcessor, SustainPedalHoldsReleasedNotes)
{
    struct Case { bool pedal; bool liftAfter; int voicesAfterOneSecond; };
    const Case cases[] = {
        { false, false, 0 }, // released note fades within its release time
        { true, false, 1 },  // pedal holds it
        { true, true, 0 },   // lifting the pedal releases it
    };
    for (const auto& c : cases)
    {
        Harness h;
        loadPlainTriangle(*h.proc);
        h.send(juce::MidiMessage::noteOn(1, 60, 1.f));
        if (c.pedal)
            h.send(juce::MidiMessage::controllerEvent(1, 64, 64));
        h.send(juce::MidiMessage::noteOff(1, 60));
        if (c.liftAfter)
            h.send(juce::MidiMessage::controllerEvent(1, 64, 63));
        h.render(1.0);
        EXPECT_EQ(h.proc->meters.voices.load(), c.voicesAfterOneSecond) << c.pedal << c.liftAfter;
    }
}

TEST(PluginProcessor, FactoryLoadWhileANoteRingsSwitchesEngines)
{
    Harness h;
    const auto& engines = h.proc->engines();
    h.send(juce::MidiMessage::noteOn(1, 45, 1.f));
    EXPECT_EQ(engines.active, 0);
    EXPECT_TRUE(engines.sounds(0));

    h.proc->loadFactory(3);
    h.send(juce::MidiMessage::noteOn(1, 52, 1.f));
    EXPECT_EQ(engines.active, 1);
    EXPECT_TRUE(engines.sounds(0)) << "the old note rings on with the old sound";
    EXPECT_TRUE(engines.sounds(1));

    // The old note's release reaches the engine that started it.
    h.send(juce::MidiMessage::noteOff(1, 45));
    h.render(3.0);
    EXPECT_FALSE(engines.sounds(0));
    EXPECT_TRUE(engines.sounds(1));
}

TEST(PluginProcessor, TakesTempoAndPositionFromTheHost)
{
    const double nan = std::nan("");
    struct Case
    {
        bool hasHead;
        std::optional<double> hostBpm;
        bool playing;
        std::optional<double> hostBeat;
        double expectedBpm;
        double expectedBlockBeat; // < 0: the processor's own clock continues
    };
    const Case cases[] = {
        { false, {}, false, {}, 120.0, -1.0 },
        { true, {}, true, 8.0, 120.0, 8.0 },    // a position without a tempo is still followed
        { true, 140.0, false, 8.0, 140.0, -1.0 }, // stopped: own clock
        { true, 10.0, true, 3.5, 20.0, 3.5 },
        { true, 500.0, true, 3.5, 400.0, 3.5 },
        { true, nan, true, nan, 120.0, -1.0 },
        { true, INFINITY, true, INFINITY, 120.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        Harness h;
        FakePlayHead head;
        if (c.hostBpm)
            head.info.setBpm(*c.hostBpm);
        if (c.hostBeat)
            head.info.setPpqPosition(*c.hostBeat);
        head.info.setIsPlaying(c.playing);
        if (c.hasHead)
            h.proc->setPlayHead(&head);

        for (int block = 0; block < 2; ++block) // the second block starts one block in
        {
            juce::MidiBuffer none;
            h.proc->processBlock(h.buffer, none);
        }
        const double ownClockBeat = c.expectedBpm / 60.0 * testBlock / testRate;
        EXPECT_EQ(h.proc->bpm.load(), c.expectedBpm) << c.expectedBpm;
        EXPECT_NEAR(h.proc->meters.beatPos.load(), c.expectedBlockBeat < 0 ? ownClockBeat : c.expectedBlockBeat, 1e-9);
        h.proc->setPlayHead(nullptr);
    }
}

TEST(PluginProcessor, EventsOutsideTheBlockAreHandledAtItsEdges)
{
    // A controller mapped to "next sound" and moved to 0: swallowed by the intake, no action.
    const auto swallowed = juce::MidiMessage::controllerEvent(1, 20, 0);
    struct Case { int position; bool withSwallowedEvent; bool soundsInThisBlock; };
    const Case cases[] = {
        { -5, false, true },
        { -5, true, true },
        { 100, true, true },
        { testBlock, false, false }, // handled after the block is rendered
        { testBlock + 100, true, false },
    };
    for (const auto& c : cases)
    {
        Harness h;
        loadPlainTriangle(*h.proc);
        h.proc->ccMap[20].store(100);
        juce::MidiBuffer midi;
        if (c.withSwallowedEvent)
            midi.addEvent(swallowed, 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), c.position);
        h.proc->processBlock(h.buffer, midi);
        const auto context = ::testing::Message() << "at " << c.position << (c.withSwallowedEvent ? " with" : " without");
        EXPECT_EQ(h.proc->meters.voices.load(), 1) << context;
        EXPECT_EQ(h.buffer.getMagnitude(0, 0, testBlock) > 0.f, c.soundsInThisBlock) << context;
        EXPECT_EQ(h.proc->pendingStep.load(), 0) << context;
    }
}

TEST(PluginProcessor, SteadyPlayAllocatesNothing)
{
    Harness h;
    h.send(juce::MidiMessage::noteOn(1, 60, 1.f));
    h.render(0.2);
    std::vector<juce::MidiBuffer> blocks(20);
    for (int b = 0; b < 20; ++b)
    {
        blocks[static_cast<size_t>(b)].addEvent(juce::MidiMessage::noteOn(1, 62 + b % 5, 0.7f), b * 7);
        blocks[static_cast<size_t>(b)].addEvent(juce::MidiMessage::noteOff(1, 62 + (b + 3) % 5), 300);
        blocks[static_cast<size_t>(b)].addEvent(juce::MidiMessage::controllerEvent(1, 1, b), 100);
    }
    testing_support::AllocationCounter counter;
    for (auto& midi : blocks)
        h.proc->processBlock(h.buffer, midi);
    EXPECT_EQ(counter.count(), 0u);
}

// One keyboard has at most 128 keys down. A key struck again and again without a release counts
// up to that many times; the note-ons past it are not played, so 128 releases end the note (in
// mono play the voice sounds for as long as the key is held at all).
TEST(PluginProcessor, KeysDownAreBoundedByOneKeyboard)
{
    struct Case
    {
        int releases;
        bool stillSounds;
    };
    for (const Case c : { Case { 127, true }, Case { 128, false } })
    {
        Harness h;
        loadPlainTriangle(*h.proc);
        h.proc->setValue("mono", 1.f);
        juce::MidiBuffer strikes;
        for (int i = 0; i < 200; ++i)
            strikes.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), i);
        h.render(0.05, strikes);
        juce::MidiBuffer releases;
        for (int i = 0; i < c.releases; ++i)
            releases.addEvent(juce::MidiMessage::noteOff(1, 60), i);
        const auto out = h.render(3.0, releases);
        const auto tail = std::vector<float>(out.end() - 4800, out.end());
        const float peak = *std::max_element(tail.begin(), tail.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(std::abs(peak) > 1e-3f, c.stillSounds) << c.releases << " releases";
    }
}

} // namespace

namespace
{
using namespace processor_testing;

// Holds a chord with the arpeggiator on for a second, after set() changed the fresh processor.
std::vector<float> playArpeggio(const std::function<void(orx::OrnivaProcessor&)>& set)
{
    Harness h;
    loadPlainTriangle(*h.proc);
    h.proc->setValue("arpon", 1.f);
    set(*h.proc);
    juce::MidiBuffer midi;
    for (int key : { 60, 64, 67 })
        midi.addEvent(juce::MidiMessage::noteOn(1, key, 1.f), 0);
    return h.render(1.0, midi);
}

TEST(PluginProcessor, PerformerRowsPlayTheirDefaultForANonFiniteValue)
{
    const auto reference = playArpeggio([](orx::OrnivaProcessor&) {});
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.01f);
    // The float rows: an integer or choice parameter rounds whatever it is given to a whole value.
    const char* rows[] = { "arpgate", "arpswing", "arpaccent" };
    for (const char* id : rows)
    {
        // As a host writes it: a normalised value straight into the parameter and its listeners.
        // (An infinite one is clamped to the range's end by the parameter itself.)
        const auto out = playArpeggio([&](orx::OrnivaProcessor& proc) {
            proc.apvts.getParameter(id)->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
            ASSERT_TRUE(std::isnan(proc.apvts.getRawParameterValue(id)->load()));
        });
        EXPECT_TRUE(out == reference) << id;
    }
}

TEST(PluginProcessor, ARateNoHostRunsKeepsTheLastGoodOne)
{
    const double rates[] = { 0.0, 0.1, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1e300,
                             std::numeric_limits<double>::infinity() };
    for (const bool preparedBefore : { true, false })
        for (const double rate : rates)
        {
            SCOPED_TRACE(std::to_string(rate) + (preparedBefore ? " after a good rate" : " as the first rate"));
            Harness h; // prepared at testRate
            if (!preparedBefore)
                h.proc = std::make_unique<orx::OrnivaProcessor>(); // the default is testRate too
            h.proc->prepareToPlay(rate, testBlock);
            loadPlainTriangle(*h.proc);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 69, 1.f), 0);
            const auto out = h.render(0.6, midi);
            EXPECT_NEAR(measuredFrequency(out, static_cast<size_t>(0.1 * testRate)), 440.0, 440.0 * 0.002);

            // The beat clock counts at 120 BPM against the kept rate.
            const double before = h.proc->meters.beatPos.load();
            h.render(static_cast<double>(testBlock) / testRate);
            // A difference of two running sums near 1.3 beats: exact to their rounding.
            EXPECT_NEAR(h.proc->meters.beatPos.load() - before, 2.0 * testBlock / testRate, 1e-12);
        }
}

} // namespace

namespace
{
using namespace processor_testing;

// Every field alike, bit for bit; quick enough to check both engines after every block.
bool samePatch(const kyv::Patch& a, const kyv::Patch& b)
{
    using factory_test::bitsOf;
#define SAME_FIELD(field) && bitsOf(a.field) == bitsOf(b.field)
    bool same = true FACTORY_TEST_PATCH_FIELDS(SAME_FIELD);
#undef SAME_FIELD
    for (size_t k = 0; k < a.mods.size(); ++k)
        same = same && a.mods[k].src == b.mods[k].src && a.mods[k].dst == b.mods[k].dst
               && bitsOf(a.mods[k].amt) == bitsOf(b.mods[k].amt);
    return same;
}

// One thread loads two sounds in turn without pause while the audio thread renders: every patch
// an engine holds after a block must be one whole sound, never a mix of the two. A mixed patch
// on the engine that goes idle would stay with its notes for their whole tail.
TEST(PluginProcessor, ALoadDuringABlockNeverGivesAnEngineAMixedPatch)
{
    constexpr int loads = 3000;
    constexpr int renderBlock = 64; // short blocks: many patch assemblies per load
    Harness h;
    auto& proc = *h.proc;
    const int soundA = 0, soundB = 300; // a bass and a pad: most fields differ
    proc.loadFactory(soundB);
    const kyv::Patch patchB = proc.buildPatch(120.0);
    proc.loadFactory(soundA);
    const kyv::Patch patchA = proc.buildPatch(120.0);
    ASSERT_FALSE(factory_test::patchDifferences(patchA, patchB).empty());
    proc.prepareToPlay(testRate, renderBlock); // both engines start on sound A

    std::atomic<bool> loading { true };
    int mixed = 0, blocks = 0;
    std::string firstMix;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, renderBlock);
        juce::MidiBuffer midi;
        while (loading.load())
        {
            proc.processBlock(buffer, midi);
            ++blocks;
            for (const auto& engine : proc.engines().engines)
                if (!samePatch(engine->patch, patchA) && !samePatch(engine->patch, patchB))
                {
                    if (firstMix.empty())
                        firstMix = factory_test::patchDifferences(engine->patch, patchA);
                    ++mixed;
                }
        }
    });
    for (int i = 0; i < loads; ++i)
        proc.loadFactory(i % 2 == 0 ? soundB : soundA);
    loading = false;
    audio.join();

    EXPECT_EQ(mixed, 0) << "first mixed patch, against sound A: " << firstMix;
    EXPECT_GT(blocks, loads / 10) << "the two threads hardly overlapped";
}

} // namespace
