#include "ProcessorHarness.h"

#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace processor_testing;

float paramIn(const juce::ValueTree& tree, const char* id)
{
    return static_cast<float>(static_cast<double>(tree.getProperty(id)));
}

TEST(FactoryLoader, ChoosesTheNearestDelayDivision)
{
    struct Case { float seconds; float bpm; int division; };
    const Case cases[] = {
        { 0.375f, 140.f, 6 },   // 0.875 beats: as far from 3/4 as from 1, the lower index wins
        { 0.375f, 70.f, 3 },    // 0.4375 beats: between 3/8 and 1/2, the lower index wins
        { 0.375f, 120.f, 6 },   // exactly 3/4
        { 0.0625f, 120.f, 0 },  // 1/8 beat
        { 0.1f, 200.f, 4 },     // 1/3 beat: 1/8T
        { 2.f, 120.f, 11 },     // 4 beats
        { 60.f, 120.f, 11 },    // beyond the longest
        { 0.f, 120.f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 120.f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::nearestDelayDivision(c.seconds, c.bpm), c.division) << c.seconds << " s at " << c.bpm;
}

TEST(FactoryLoader, ReadsAPatchThroughTheParameterGetters)
{
    kyv::Patch patch;
    patch.drive = -0.01f;     // below the range: clamped
    patch.cutoff = 50000.f;   // above the range: clamped
    patch.o2semi = 7.25f;     // a fraction of a semitone shows as fine tuning
    patch.o2fine = 0.05f;
    patch.supersaw = true;    // the legacy flag reads as oscillator mode SUPERSAW
    patch.o1mode = 3;
    patch.dlysec = 0.25f;     // 1/2 beat at 120 BPM
    const auto params = orx::factoryParams(patch, 120.f);

    struct Case { const char* id; float expected; };
    const Case cases[] = {
        { "drive", 0.f },
        { "cutoff", 20000.f },
        { "o2semi", 7.f },
        { "o2fine", 0.3f },
        { "o1mode", 1.f },
        { "dlytime", 5.f },
        { "res", 0.2f },
        { "arpon", 0.f },     // rows without a getter hold their defaults
        { "seqlen", 16.f },
        { "mac3", 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(paramIn(params, c.id), c.expected, 1e-6f) << c.id;
    EXPECT_EQ(params.getNumProperties(), 139);
}

TEST(FactoryLoader, BuildsTheSoundDocumentWithTheArpeggiator)
{
    const orx::FactoryPreset preset { "Test Sound", "ARP", 100.f, [] { return kyv::Patch {}; },
                                      true, 6, 3, 1, 0.45f, 0.25f };
    const auto sound = orx::factorySoundDocument(preset);
    EXPECT_EQ(sound.getType().toString(), "SOUND");
    EXPECT_EQ(sound.getProperty("name").toString(), "Test Sound");
    EXPECT_EQ(sound.getProperty("category").toString(), "ARP");
    EXPECT_FALSE(sound.hasProperty("format"));
    EXPECT_FALSE(sound.getChildWithName("SEQ").isValid());
    EXPECT_EQ(sound.getChildWithName("CHORD").getProperty("intervals").toString(), "0 7 12");

    const auto params = sound.getChildWithName("PARAMS");
    struct Case { const char* id; float expected; };
    const Case cases[] = {
        { "arpon", 1.f }, { "arpmode", 6.f }, { "arpoct", 3.f }, { "arprate", 1.f },
        { "arpgate", 0.45f }, { "arpswing", 0.25f },
        { "dlytime", 7.f }, // 0.375 s at 100 BPM: 0.625 beats, nearest to 2/3 ("1/4T")
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(paramIn(params, c.id), c.expected) << c.id;
}

TEST(FactoryLoader, LoadsFactorySoundsIntoTheProcessor)
{
    Harness h;
    auto& p = *h.proc;

    // Whatever was edited before, a factory sound starts from default steps, chord and macros.
    p.setValue("seqon", 1.f);
    p.setValue("mac2", 0.9f);
    {
        const juce::SpinLock::ScopedLockType lock(p.seqLock);
        p.steps[4].semis = 9;
        p.chordIntervals = { 0, 5 };
    }
    p.currentMemory = 3;
    p.loadFactory(0);
    EXPECT_EQ(p.soundName, "808 Glide Sub");
    EXPECT_EQ(p.soundCategory, "BASS");
    EXPECT_EQ(p.currentFactory, 0);
    EXPECT_EQ(p.currentMemory, -1);
    EXPECT_EQ(h.raw("dlytime"), 6.f);
    EXPECT_EQ(h.raw("seqon"), 0.f);
    EXPECT_EQ(h.raw("mac2"), 0.5f);
    EXPECT_EQ(p.steps[4].semis, 0);
    EXPECT_EQ(p.chordIntervals, (std::vector<int> { 0, 7, 12 }));

    // The first arpeggiator sound brings its settings.
    const auto& bank = orx::factoryBank();
    for (int i = 0; i < static_cast<int>(bank.size()); ++i)
    {
        const auto& preset = bank[static_cast<size_t>(i)];
        if (!preset.arpOn)
            continue;
        p.loadFactory(i);
        EXPECT_EQ(h.raw("arpon"), 1.f);
        EXPECT_EQ(h.raw("arpmode"), static_cast<float>(preset.arpMode));
        EXPECT_EQ(h.raw("arpoct"), static_cast<float>(preset.arpOct));
        EXPECT_EQ(h.raw("arprate"), static_cast<float>(preset.arpRate));
        EXPECT_NEAR(h.raw("arpgate"), preset.arpGate, 1e-6f);
        EXPECT_NEAR(h.raw("arpswing"), preset.arpSwing, 1e-6f);
        break;
    }
}

// Loading goes through the host parameters; every factory sound must come out of them as the
// patch its list gives, read by the loader's rules. The parameters hold normalised floats, so a
// value comes back within a few normalised steps of its row's range, not always bit for bit.
TEST(FactoryLoader, EverySoundPlaysItsLoadedPatch)
{
    constexpr float normalisedSteps = 4.f * 0x1p-24f;
    Harness h;
    auto& p = *h.proc;
    const auto& bank = orx::factoryBank();
    for (int i = 0; i < static_cast<int>(bank.size()); ++i)
    {
        const auto& preset = bank[static_cast<size_t>(i)];
        p.loadFactory(i);
        const kyv::Patch played = p.buildPatch(preset.bpm);
        const kyv::Patch expected = orx::factoryPlayedPatch(preset);
        for (const auto& row : orx::defs())
            if (row.get)
                EXPECT_NEAR(row.get(played), row.get(expected), normalisedSteps * (row.max - row.min))
                    << preset.name << " " << row.id;
        EXPECT_EQ(played.dlysec, expected.dlysec) << preset.name;
        EXPECT_EQ(played.supersaw, expected.supersaw) << preset.name;
    }
}

TEST(FactoryLoader, OutOfRangeIndicesChangeNothing)
{
    Harness h;
    auto& p = *h.proc;
    p.loadFactory(9);
    p.currentMemory = 2;
    p.soundChanged = false;
    for (int index : { -1, 684, 100000, std::numeric_limits<int>::min() })
    {
        p.loadFactory(index);
        EXPECT_EQ(p.currentFactory, 9) << index;
        EXPECT_EQ(p.currentMemory, 2) << index;
        EXPECT_EQ(p.soundName, juce::String(orx::factoryBank()[9].name)) << index;
        EXPECT_FALSE(p.soundChanged.load()) << index;
    }
}

} // namespace
