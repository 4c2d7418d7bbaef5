#include "ProcessorHarness.h"

#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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

// Real sounds across the categories, each parameter value written here by hand from the sound's
// line in the lists and the loader's rules (choices by their index, a fractional o2semi split
// into semitones and fine tuning, values outside a range clamped, the delay as the nearest
// division at the sound's tempo, the record's arpeggiator settings), so that the loader is
// checked against its lists and not against itself.
TEST(FactoryLoader, LoadsRealSoundsAsTheirListsGiveThem)
{
    struct Case
    {
        int index;
        const char* name;
        std::vector<std::pair<const char*, float>> values;
    };
    const Case cases[] = {
        { 0, "808 Glide Sub",
          { { "o1shape", 0.f }, { "o1oct", -1.f }, { "o2lvl", 0.f }, { "o2fine", 0.08f }, { "sub", 0.25f },
            { "keysync", 1.f }, { "penv", 7.f }, { "penvt", 0.035f }, { "ftype", 0.f }, { "poles", 2.f },
            { "cutoff", 260.f }, { "drive", 0.9f }, { "ad", 1.6f }, { "glide", 0.07f }, { "mono", 1.f },
            { "mdrive", 0.55f }, { "volume", 1.f },
            { "dlytime", 6.f }, // 0.375 s at 140 BPM: 0.875 beats, as near 3/4 as 1: the lower index
            { "arpon", 0.f } } },
        { 3, "FM Slap Bass",
          { { "sub", 0.45f }, { "o1mode", 2.f }, { "fm1ratio", 1.f }, { "fm1index", 0.8f }, { "fm1fb", 0.4f },
            { "ftype", 2.f }, { "cutoff", 2500.f }, { "m1src", 3.f }, { "m1dst", 7.f }, { "m1amt", 0.45f },
            { "m2src", 5.f }, { "m2dst", 7.f }, { "m2amt", 0.2f }, { "legato", 0.f }, { "volume", 0.6541f },
            { "dlytime", 7.f } } }, // 0.375 s at 104 BPM: 0.65 beats, nearest 2/3
        { 62, "Lead 37",
          { { "o2oct", 1.f }, { "o2fine", 0.06f }, { "o2lvl", 0.774f }, { "cutoff", 4723.7f }, { "vibrate", 4.92f },
            { "vibdepth", 0.236f }, { "vibdelay", 0.433f }, { "mono", 1.f }, { "dlymix", 0.288f },
            { "dlytime", 6.f }, // 0.46875 s at 96 BPM: 3/4 exactly
            { "wheelamt", 0.917f } } },
        { 254, "Smooth Brass",
          { { "o2fine", 0.072f }, { "ftype", 1.f }, { "cutoff", 235.5f }, { "drive", 0.f }, // -0.006 clamped
            { "lfo1wave", 0.f }, { "unison", 3.f }, { "dlytime", 6.f } } },
        { 378, "Crystal FM Bell",
          { { "o1mode", 2.f }, { "fm1ratio", 3.5f }, { "fm1index", 1.2f }, { "ftype", 3.f }, { "cutoff", 12000.f },
            { "envamt", 0.f }, { "m1src", 3.f }, { "m1dst", 7.f }, { "m1amt", 0.4f }, { "drift", 0.f },
            { "revmix", 0.42f }, { "revsize", 0.95f }, { "volume", 0.4654f },
            { "dlytime", 3.f } } }, // 0.375 s at 70 BPM: 0.4375 beats, as near 3/8 as 1/2
        { 379, "Ring Bell",
          { { "o2semi", 19.f }, { "o2fine", 0.02f }, // o2semi 19.02 and o2fine 0
            { "o1lvl", 0.5f }, { "o2lvl", 0.9f }, { "ring", 0.85f }, { "ftype", 3.f }, { "veltoa", 0.7f },
            { "dlytime", 5.f } } }, // 0.375 s at 84 BPM: 0.525 beats, nearest 1/2
        { 430, "Glass Pluck",
          { { "arpon", 1.f }, { "arpmode", 0.f }, { "arpoct", 2.f }, { "arprate", 5.f }, { "arpgate", 0.6f },
            { "arpswing", 0.f }, { "o1shape", 1.6f }, { "o2oct", 1.f }, { "o2fine", 0.03f }, { "o2lvl", 0.4f },
            { "cutoff", 420.f }, { "dlymix", 0.35f }, { "dlytime", 6.f }, { "revmix", 0.25f } } },
        { 453, "Cascade Rain",
          { { "arpon", 1.f }, { "arpmode", 0.f }, { "arpoct", 3.f }, { "arprate", 4.f }, { "arpgate", 0.377f },
            { "o1mode", 1.f }, // the legacy supersaw switch reads as SUPERSAW
            { "o2oct", -1.f }, { "ssdet", 0.527f }, { "ssmix", 0.8f }, { "wheeldst", 1.f }, { "wheelamt", 0.989f },
            { "dlytime", 6.f } } },
        { 483, "Wind Sweep",
          { { "o1lvl", 0.f }, { "o2lvl", 0.f }, { "noise", 1.f }, { "ftype", 5.f }, { "res", 0.88f }, { "fa", 2.f },
            { "lfo1filt", 2.2f }, { "lfo1wave", 0.f }, { "revsize", 1.f },
            { "dlytime", 3.f } } }, // 0.43 s at 60 BPM: nearest 3/8
        { 634, "Dreaming Halo",
          { { "o1mode", 3.f }, { "o2mode", 2.f }, { "wt1table", 2.f }, { "wt1pos", 0.479f }, { "wt2pos", 0.5f },
            { "m1src", 1.f }, { "m1dst", 8.f }, { "m1amt", 0.433f }, { "motdepth", 0.455f }, { "lfo1sync", 14.f },
            { "wind", 0.442f }, { "windtone", 3259.058f }, { "rvsmix", 0.442f }, { "rvstime", 12.f } } },
    };
    Harness h;
    for (const Case& c : cases)
    {
        h.proc->loadFactory(c.index);
        ASSERT_EQ(h.proc->soundName, c.name);
        for (const auto& [id, value] : c.values)
        {
            const auto& row = orx::defs()[static_cast<size_t>(orx::paramIndex(id))];
            // The list's decimals reach the parameter as floats through normalised host values.
            EXPECT_NEAR(h.raw(id), value, 1e-6f * (row.max - row.min)) << c.name << " " << id;
        }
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
