/*
 * Pins down the parameter table that links host parameters, stored files and the fields of a
 * patch. The first tests compare the rows, their choice names and the lookup by id with copies
 * written out here, so a change to the table has to be made in both places. Later tests check the
 * host ranges and then the setters and getters, which convert between a raw float and the form a
 * patch field keeps. Rows without a patch field have neither setter nor getter, so code that walks
 * the whole table has to test for them first. The last test uses the table in a process that is
 * already exiting.
 */
#include "processor/ParamTable.h"
#include "support/ReadAfterExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

using K = orx::ParamDef::Kind;

// The expected contents of one table row, apart from its choice names and its accessors, which
// have tests of their own.
struct RowCase
{
    const char* id;
    const char* name;
    // An int, since the kind is a plain enum that converts by itself, both here and as an array
    // index further down.
    int kind;
    // A centre of 0 means that the row has no midpoint of its own and its host range is linear;
    // any other value is the one to be found at half travel.
    float min, max, def, centre;
};

// Every row in table order: the index is the host parameter index and the controller maps'
// number for the parameter, so the order is part of the stored files.
const RowCase expectedRows[] = {
    { "o1mode", "Osc 1 Mode", K::Choice, 0.f, 3.f, 0.f, 0.f },
    { "o1shape", "Osc 1 Wave", K::Float, 0.f, 3.f, 1.f, 0.f },
    { "o1oct", "Osc 1 Octave", K::Int, -2.f, 2.f, 0.f, 0.f },
    { "o1lvl", "Osc 1 Level", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "ssdet", "Supersaw Detune", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "ssmix", "Supersaw Mix", K::Float, 0.f, 1.f, 0.7f, 0.f },
    { "fm1ratio", "FM 1 Ratio", K::Float, 0.5f, 16.f, 2.f, 3.f },
    { "fm1index", "FM 1 Index", K::Float, 0.f, 10.f, 2.f, 2.f },
    { "fm1fb", "FM 1 Feedback", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "wt1table", "Wavetable 1", K::Int, 0.f, 7.f, 0.f, 0.f },
    { "wt1pos", "Wavetable 1 Position", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "pwm", "PWM Depth", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "pwmrate", "PWM Rate", K::Float, 0.05f, 10.f, 0.6f, 1.f },
    { "o2mode", "Osc 2 Mode", K::Choice, 0.f, 2.f, 0.f, 0.f },
    { "o2shape", "Osc 2 Wave", K::Float, 0.f, 3.f, 1.f, 0.f },
    { "o2oct", "Osc 2 Octave", K::Int, -2.f, 2.f, 0.f, 0.f },
    { "o2semi", "Osc 2 Semitone", K::Int, -24.f, 36.f, 0.f, 0.f },
    { "o2fine", "Osc 2 Fine", K::Float, -0.5f, 0.5f, 0.08f, 0.f },
    { "o2lvl", "Osc 2 Level", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "fm2ratio", "FM 2 Ratio", K::Float, 0.5f, 16.f, 1.f, 3.f },
    { "fm2index", "FM 2 Index", K::Float, 0.f, 10.f, 1.f, 2.f },
    { "fm2fb", "FM 2 Feedback", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "wt2table", "Wavetable 2", K::Int, 0.f, 7.f, 0.f, 0.f },
    { "wt2pos", "Wavetable 2 Position", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "sync", "Osc 2 Sync", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "o2env", "Osc 2 Env Pitch", K::Float, -24.f, 48.f, 0.f, 0.f },
    { "sub", "Sub Level", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "suboct", "Sub Octave", K::Choice, 0.f, 1.f, 0.f, 0.f },
    { "noise", "Noise", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "feedback", "Feedback", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "ring", "Ring Mod", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "xmod", "Cross Mod", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "ftype", "Filter Type", K::Choice, 0.f, 5.f, 0.f, 0.f },
    { "poles", "Filter Poles", K::Int, 1.f, 4.f, 4.f, 0.f },
    { "cutoff", "Cutoff", K::Float, 20.f, 20000.f, 1200.f, 800.f },
    { "res", "Resonance", K::Float, 0.f, 1.f, 0.2f, 0.f },
    { "drive", "Filter Drive", K::Float, 0.f, 1.f, 0.3f, 0.f },
    { "envamt", "Filter Env Amount", K::Float, -4.f, 8.f, 2.5f, 0.f },
    { "keytrack", "Key Track", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "hpf", "High Pass", K::Float, 0.f, 1000.f, 0.f, 150.f },
    { "veltof", "Velocity > Filter", K::Float, 0.f, 1.5f, 0.4f, 0.f },
    { "fa", "Filter Attack", K::Float, 0.001f, 10.f, 0.005f, 0.3f },
    { "fd", "Filter Decay", K::Float, 0.005f, 10.f, 0.35f, 0.6f },
    { "fs", "Filter Sustain", K::Float, 0.f, 1.f, 0.3f, 0.f },
    { "fr", "Filter Release", K::Float, 0.005f, 10.f, 0.3f, 0.6f },
    { "floop", "Filter Env Loop", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "aa", "Amp Attack", K::Float, 0.001f, 10.f, 0.003f, 0.3f },
    { "ad", "Amp Decay", K::Float, 0.005f, 10.f, 0.4f, 0.6f },
    { "as", "Amp Sustain", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "ar", "Amp Release", K::Float, 0.005f, 10.f, 0.25f, 0.6f },
    { "veltoa", "Velocity > Volume", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "lfo1rate", "LFO 1 Rate", K::Float, 0.02f, 30.f, 0.5f, 2.f },
    { "lfo1wave", "LFO 1 Wave", K::Choice, 0.f, 4.f, 1.f, 0.f },
    { "lfo1filt", "LFO 1 > Cutoff", K::Float, 0.f, 4.f, 0.f, 0.f },
    { "lfo2rate", "LFO 2 Rate", K::Float, 0.02f, 30.f, 3.f, 2.f },
    { "lfo1sync", "LFO 1 Sync", K::Choice, 0.f, 14.f, 0.f, 0.f },
    { "lfo2sync", "LFO 2 Sync", K::Choice, 0.f, 14.f, 0.f, 0.f },
    { "lfo2wave", "LFO 2 Wave", K::Choice, 0.f, 4.f, 0.f, 0.f },
    { "vibrate", "Vibrato Rate", K::Float, 0.5f, 10.f, 5.2f, 0.f },
    { "vibdepth", "Vibrato Depth", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "vibdelay", "Vibrato Delay", K::Float, 0.f, 2.f, 0.4f, 0.f },
    { "mono", "Mono", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "legato", "Legato", K::Bool, 0.f, 1.f, 1.f, 0.f },
    { "glide", "Glide", K::Float, 0.f, 1.f, 0.f, 0.15f },
    { "unison", "Unison Voices", K::Int, 1.f, 4.f, 1.f, 0.f },
    { "unidet", "Unison Detune", K::Float, 0.f, 0.5f, 0.1f, 0.f },
    { "unispread", "Unison Width", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "drift", "Analog Drift", K::Float, 0.f, 0.2f, 0.04f, 0.f },
    { "bend", "Bend Range", K::Int, 1.f, 12.f, 2.f, 0.f },
    { "keysync", "Key Sync", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "penv", "Pitch Env", K::Float, -24.f, 24.f, 0.f, 0.f },
    { "penvt", "Pitch Env Time", K::Float, 0.002f, 1.f, 0.05f, 0.1f },
    { "mdrive", "Multidrive", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "chorus", "Chorus", K::Choice, 0.f, 3.f, 0.f, 0.f },
    { "dlymix", "Delay Mix", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "dlytime", "Delay Time", K::Choice, 0.f, 11.f, 6.f, 0.f },
    { "dlyfb", "Delay Feedback", K::Float, 0.f, 0.9f, 0.35f, 0.f },
    { "revmix", "Reverb Mix", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "revsize", "Reverb Size", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "motrate", "Motion Rate", K::Float, 0.02f, 8.f, 0.25f, 0.5f },
    { "motdepth", "Motion Depth", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "warmth", "Warmth", K::Float, -12.f, 12.f, 0.f, 0.f },
    { "air", "Air", K::Float, -12.f, 12.f, 0.f, 0.f },
    { "volume", "Volume", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "wind", "Wind Level", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "windtone", "Wind Tone", K::Float, 200.f, 12000.f, 2500.f, 2000.f },
    { "windmove", "Wind Movement", K::Float, 0.f, 1.f, 0.6f, 0.f },
    { "windsync", "Wind Sync", K::Choice, 0.f, 14.f, 12.f, 0.f },
    { "rvsmix", "Reverse Echo", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "rvstime", "Reverse Time", K::Choice, 0.f, 14.f, 11.f, 0.f },
    { "rvsfb", "Reverse Feedback", K::Float, 0.f, 0.85f, 0.25f, 0.f },
    { "wheeldst", "Mod Wheel Target", K::Choice, 0.f, 5.f, 0.f, 0.f },
    { "wheelamt", "Mod Wheel Amount", K::Float, 0.f, 1.f, 0.8f, 0.f },
    { "m1src", "Mod 1 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m1dst", "Mod 1 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m1amt", "Mod 1 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m2src", "Mod 2 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m2dst", "Mod 2 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m2amt", "Mod 2 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m3src", "Mod 3 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m3dst", "Mod 3 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m3amt", "Mod 3 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m4src", "Mod 4 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m4dst", "Mod 4 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m4amt", "Mod 4 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m5src", "Mod 5 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m5dst", "Mod 5 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m5amt", "Mod 5 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m6src", "Mod 6 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m6dst", "Mod 6 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m6amt", "Mod 6 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m7src", "Mod 7 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m7dst", "Mod 7 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m7amt", "Mod 7 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "m8src", "Mod 8 Source", K::Choice, 0.f, 10.f, 0.f, 0.f },
    { "m8dst", "Mod 8 Destination", K::Choice, 0.f, 17.f, 0.f, 0.f },
    { "m8amt", "Mod 8 Amount", K::Float, -1.f, 1.f, 0.f, 0.f },
    { "arpon", "Arp On", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "arpmode", "Arp Mode", K::Choice, 0.f, 8.f, 0.f, 0.f },
    { "arpoct", "Arp Octaves", K::Int, 1.f, 4.f, 1.f, 0.f },
    { "arprate", "Arp Rate", K::Choice, 0.f, 11.f, 2.f, 0.f },
    { "arpgate", "Arp Gate", K::Float, 0.05f, 1.f, 0.6f, 0.f },
    { "arpswing", "Arp Swing", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "arplatch", "Arp Latch", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "arpaccent", "Arp Accent", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "seqon", "Seq On", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "seqlen", "Seq Length", K::Int, 1.f, 64.f, 16.f, 0.f },
    { "seqrate", "Seq Rate", K::Choice, 0.f, 11.f, 2.f, 0.f },
    { "seqswing", "Seq Swing", K::Float, 0.f, 1.f, 0.f, 0.f },
    { "chordon", "Chord Memory", K::Bool, 0.f, 1.f, 0.f, 0.f },
    { "mac1", "Macro Bright", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac2", "Macro Warmth", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac3", "Macro Motion", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac4", "Macro Space", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac5", "Macro Attack", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac6", "Macro Width", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac7", "Macro Grit", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "mac8", "Macro Depth", K::Float, 0.f, 1.f, 0.5f, 0.f },
    { "pglide", "Poly Glide", K::Bool, 0.f, 1.f, 0.f, 0.f },
};

// Looks a row up by id for the tests below. The expectation does not stop the test, so an unknown
// id goes on as size_t(-1), which the bounds-checked at() refuses rather than reading outside the
// table.
const orx::ParamDef& row(const char* id)
{
    const int index = orx::paramIndex(id);
    EXPECT_GE(index, 0) << id;
    return orx::defs().at(size_t(index));
}

TEST(ParamTable, HoldsEveryRowInOrderWithItsRangeDefaultAndCentre)
{
    const auto& table = orx::defs();
    // Asserted rather than expected: the loop uses the table's index on expectedRows, and a longer
    // table would read past its end.
    ASSERT_EQ(table.size(), std::size(expectedRows));
    ASSERT_EQ(table.size(), size_t(orx::numParams));

    for (size_t i = 0; i < table.size(); ++i)
    {
        const RowCase& want = expectedRows[i];
        const orx::ParamDef& got = table[i];
        SCOPED_TRACE(want.id);
        EXPECT_STREQ(got.id, want.id);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.kind, want.kind);
        // The limits are compared exactly, so even a difference in the last bit of a range or
        // default shows up.
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
        EXPECT_EQ(got.def, want.def);
        EXPECT_EQ(got.centre, want.centre);
    }
}

TEST(ParamTable, CountsKindsAndRowsWithAField)
{
    // Indexed by the value of the kind, so the four kinds must have values from 0 to 3.
    int byKind[4] = {};
    std::set<std::string> ids;
    std::set<std::string> withoutField;
    for (const auto& r : orx::defs())
    {
        ++byKind[r.kind];
        ids.insert(r.id);
        // A row has both accessors or neither, which lets the other tests check one of them and
        // then call the other.
        EXPECT_EQ(bool(r.get), bool(r.set)) << r.id;
        if (! r.set)
            withoutField.insert(r.id);
    }

    // The four counts add up to 139 rows. Adding a parameter means changing one of them as well as
    // expectedRows.
    EXPECT_EQ(byKind[K::Float], 87);
    EXPECT_EQ(byKind[K::Int], 10);
    EXPECT_EQ(byKind[K::Bool], 10);
    EXPECT_EQ(byKind[K::Choice], 32);
    // The set drops duplicates, so its size falls short of numParams as soon as two rows share an
    // id.
    EXPECT_EQ(ids.size(), size_t(orx::numParams)) << "ids must be unique";

    // These 22 rows have no field in the patch, which leaves 117 with a setter and a getter. A new
    // row without accessors fails here until it is listed, so forgotten accessors do not go
    // unnoticed.
    const std::set<std::string> expectedWithout {
        "dlytime", "arpon", "arpmode", "arpoct", "arprate", "arpgate", "arpswing", "arplatch", "arpaccent",
        "seqon", "seqlen", "seqrate", "seqswing", "chordon",
        "mac1", "mac2", "mac3", "mac4", "mac5", "mac6", "mac7", "mac8"
    };
    EXPECT_EQ(withoutField, expectedWithout);
}

TEST(ParamTable, ChoiceRowsCarryTheirNames)
{
    // The position of a name is the parameter's value: the windsync default of 12 is \"1 BAR\" and
    // the rvstime default of 11 is \"1/2\". Inserting a name would change the meaning of values
    // already stored.
    const std::vector<std::string> sync { "FREE", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                          "1/4T", "1/4", "1/4D", "1/2", "1 BAR", "2 BARS", "4 BARS" };
    // Close to the sync list but without \"FREE\", so the same length has another index: \"1/8\"
    // is 5 here and 6 there. The two kinds of index must not be mixed.
    const std::vector<std::string> division { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                              "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1/1" };
    const std::vector<std::string> sources { "OFF", "LFO 1", "LFO 2", "FILTER ENV", "AMP ENV", "VELOCITY",
                                             "MOD WHEEL", "AFTERTOUCH", "KEY", "RANDOM", "PITCH BEND" };
    // The 18 names go with a maximum of 17 in the destination rows; 9 is \"CUTOFF\" and 17 is
    // \"OSC2 LEVEL\".
    const std::vector<std::string> destinations { "OFF", "PITCH", "OSC1 PITCH", "OSC2 PITCH", "OSC1 WAVE",
                                                  "OSC2 WAVE", "PWM", "FM INDEX", "WT POSITION", "CUTOFF",
                                                  "RESONANCE", "DRIVE", "VOLUME", "PAN", "LFO1 RATE",
                                                  "LFO2 RATE", "NOISE", "OSC2 LEVEL" };
    const std::vector<std::string> lfoWaves { "SINE", "TRI", "SAW", "SQUARE", "S&H" };

    struct Case
    {
        const char* id;
        std::vector<std::string> names;
    };
    // Of the eight modulation slots the first and the last stand for the rest here; the loop at
    // the end of the test still checks the number of names in the others.
    const Case cases[] = {
        { "o1mode", { "ANALOG", "SUPERSAW", "FM", "WAVETABLE" } },
        { "o2mode", { "ANALOG", "FM", "WAVETABLE" } },
        { "suboct", { "-1", "-2" } },
        { "ftype", { "LADDER", "JUPITER", "JUNO", "SVF LP", "SVF HP", "SVF BP" } },
        { "lfo1wave", lfoWaves },
        { "lfo2wave", lfoWaves },
        { "chorus", { "OFF", "I", "II", "I+II" } },
        { "wheeldst", { "VIBRATO", "FILTER", "WOBBLE", "WAVE", "GROWL", "TREMOLO" } },
        { "arpmode", { "UP", "DOWN", "UP/DOWN", "DOWN/UP", "RANDOM", "AS PLAYED", "CHORD", "BASS+CHORD", "BROKEN" } },
        { "lfo1sync", sync }, { "lfo2sync", sync }, { "windsync", sync }, { "rvstime", sync },
        { "dlytime", division }, { "arprate", division }, { "seqrate", division },
        { "m1src", sources }, { "m8src", sources }, { "m1dst", destinations }, { "m8dst", destinations },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const juce::StringArray& got = row(c.id).choices;
        // The sizes are compared first because the loop walks the expected names and would not
        // notice extra ones.
        ASSERT_EQ(got.size(), int(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(got[int(i)].toStdString(), c.names[i]);
    }

    const auto asStrings = [](const juce::StringArray& list)
    {
        std::vector<std::string> out;
        for (const auto& s : list)
            out.push_back(s.toStdString());
        return out;
    };
    // The shared lists are checked as well as the rows, since they can be called for without going
    // through a row.
    EXPECT_EQ(asStrings(orx::syncNames()), sync);
    EXPECT_EQ(asStrings(orx::divNames()), division);
    EXPECT_EQ(asStrings(orx::modSrcNames()), sources);
    EXPECT_EQ(asStrings(orx::modDstNames()), destinations);

    // A host parameter offers max + 1 choices: the names must cover exactly that many.
    for (const auto& r : orx::defs())
    {
        // For example, ftype has a maximum of 5 and six names, and suboct has a maximum of 1 and
        // two names.
        if (r.kind == K::Choice)
            EXPECT_EQ(r.choices.size(), int(r.max) + 1) << r.id;
        else
            EXPECT_TRUE(r.choices.isEmpty()) << r.id;
    }
}

TEST(ParamTable, FindsRowsByIdAndAgreesWithTheRowConstants)
{
    const auto& table = orx::defs();
    // A shared id would give one index for two rows, and one of them would fail here.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(orx::paramIndex(table[i].id), int(i)) << table[i].id;

    struct Case
    {
        const char* id;
        int row;
    };
    // The row constants are written separately from the table, so a row inserted before one of
    // them must move the constant too. The mac8 case shows that the macros sit side by side and
    // can be reached as mac1 plus an offset. The last four ids find nothing and give -1: an
    // unknown one, an empty one, a null pointer and one in the wrong case, as the lookup is case
    // sensitive.
    const Case cases[] = {
        { "dlytime", orx::rows::dlytime }, { "arpon", orx::rows::arpon },     { "arpmode", orx::rows::arpmode },
        { "arpoct", orx::rows::arpoct },   { "arprate", orx::rows::arprate }, { "arpgate", orx::rows::arpgate },
        { "arpswing", orx::rows::arpswing }, { "arplatch", orx::rows::arplatch },
        { "arpaccent", orx::rows::arpaccent }, { "seqon", orx::rows::seqon }, { "seqlen", orx::rows::seqlen },
        { "seqrate", orx::rows::seqrate }, { "seqswing", orx::rows::seqswing }, { "chordon", orx::rows::chordon },
        { "mac1", orx::rows::mac1 },       { "mac8", orx::rows::mac1 + orx::rows::numMacros - 1 },
        { "pglide", orx::rows::pglide },
        { "nosuchid", -1 },                { "", -1 },                        { nullptr, -1 },
        { "CUTOFF", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::paramIndex(c.id), c.row) << (c.id ? c.id : "(null)");
}

TEST(ParamTable, DivisionsHaveTheirLengthsAndIndicesAreTruncatedAndClamped)
{
    // Lengths in quarter notes, in the order of the division names. A triplet lasts two thirds of
    // the plain length and a dotted note one and a half times: 1/8 is 0.5, 1/8T is 1/3 and 1/8D is
    // 0.75.
    const float beats[] = { 0.125f, 1.f / 6.f, 0.25f, 0.375f, 1.f / 3.f, 0.5f, 0.75f, 2.f / 3.f, 1.f, 1.5f, 2.f, 4.f };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(orx::divBeats(i), beats[i]) << i;
    // An index outside the table takes the nearest end, the 1/32 or the whole note.
    EXPECT_EQ(orx::divBeats(-1), 0.125f);
    EXPECT_EQ(orx::divBeats(12), 4.f);

    struct Case
    {
        float raw;
        int index;
    };
    // The fraction is cut off, not rounded, so 6.9 gives 6, and the result is then held between 0
    // and 11. Values that are not finite give 0, even plus infinity, although the finite 1e9 gives
    // 11.
    const Case cases[] = {
        { 6.f, 6 },    { 6.9f, 6 },  { 0.99f, 0 }, { -0.5f, 0 }, { -3.f, 0 },     { 11.f, 11 },
        { 11.99f, 11 }, { 12.f, 11 }, { 1e9f, 11 }, { -1e9f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::divIndex(c.raw), c.index) << c.raw;
}

TEST(ParamTable, HostRangesPutTheCentreAtMidTravel)
{
    // The skew goes through pow and log in single precision.
    constexpr float skewTolerance = 1e-5f;

    for (const auto& r : orx::defs())
    {
        SCOPED_TRACE(r.id);
        const auto range = orx::hostRange(r);
        EXPECT_EQ(range.start, r.min);
        EXPECT_EQ(range.end, r.max);
        // An interval of 0 means that the range does not snap, even for whole-number and choice
        // rows; the rounding happens in the setters.
        EXPECT_EQ(range.interval, 0.f);
        // The range raises the linear position to the power of the skew, so a skew of 1 leaves it
        // linear. Rows with a centre need the skew that turns the centre's position into 0.5.
        if (r.centre != 0.f)
            EXPECT_NEAR(range.convertTo0to1(r.centre), 0.5f, skewTolerance);
        else
            EXPECT_EQ(range.skew, 1.f);
    }

    // A centre of 0 is linear even where 0 lies inside the range.
    for (const char* id : { "envamt", "o2env", "warmth", "m1amt" })
    {
        // With envamt from -4 to 8, zero sits at 4 / 12, a third of the way along. Taking its
        // centre of 0 as a real midpoint would move it to one half.
        const auto& r = row(id);
        EXPECT_EQ(orx::hostSkew(r), 1.f) << id;
        EXPECT_NEAR(orx::hostRange(r).convertTo0to1(0.f), -r.min / (r.max - r.min), skewTolerance) << id;
    }
    // The centre of 800 lies at 780 / 19980 of the way from 20 to 20000, about 0.039. Solving
    // 0.039 to the power of the skew for 0.5 gives log(0.5) / log(0.039), about 0.214.
    EXPECT_EQ(orx::hostSkew(row("cutoff")), std::log(0.5f) / std::log(780.f / 19980.f));
}

// Reads one patch field directly, to check what a setter stored.
using Field = float (*)(const kyv::Patch&);

TEST(ParamTable, SettersConvertRawValuesAsTheFieldsNeed)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The field reader turns integers, switches and enumerated codes into floats, so one kind of
    // comparison serves them all.
    struct Case
    {
        const char* id;
        float value;
        Field field;
        float stored;
    };
    // Setters convert but do not hold a value to the row's range: poles takes -3 although its
    // minimum is 1. The 1e12 case is limited before it becomes an int, where it would not fit, and
    // 2147483520 is the largest float below 2 to the power 31. A mode of 1.5 for oscillator 2
    // rounds to choice 2, which is code 3, and the unknown choice 7 falls back to code 0. The
    // suboct row splits strictly above 0.5, so 0.5 itself stays at -1 where ordinary rounding
    // would give -2.
    const Case cases[] = {
        // whole: nearest integer, halves away from zero
        { "wt1table", 2.5f, [](const kyv::Patch& p) { return float(p.wt1table); }, 3.f },
        { "wt1table", 1.49f, [](const kyv::Patch& p) { return float(p.wt1table); }, 1.f },
        { "poles", -2.5f, [](const kyv::Patch& p) { return float(p.poles); }, -3.f },
        { "unison", 2.6f, [](const kyv::Patch& p) { return float(p.unison); }, 3.f },
        { "m8src", 10.4f, [](const kyv::Patch& p) { return float(p.mods[7].src); }, 10.f },
        { "m2dst", 16.5f, [](const kyv::Patch& p) { return float(p.mods[1].dst); }, 17.f },
        { "windsync", 1e12f, [](const kyv::Patch& p) { return float(p.windsync); }, 2147483520.f },
        // rounded: the same rounding, kept as a float
        { "o1oct", 2.5f, [](const kyv::Patch& p) { return p.o1oct; }, 3.f },
        { "o2oct", -2.5f, [](const kyv::Patch& p) { return p.o2oct; }, -3.f },
        { "bend", 1.49f, [](const kyv::Patch& p) { return p.bend; }, 1.f },
        { "o2semi", -6.5f, [](const kyv::Patch& p) { return p.o2semi; }, -7.f },
        // switch: on strictly above 0.5
        { "sync", 0.5f, [](const kyv::Patch& p) { return float(p.sync); }, 0.f },
        { "sync", 0.51f, [](const kyv::Patch& p) { return float(p.sync); }, 1.f },
        { "legato", 0.5f, [](const kyv::Patch& p) { return float(p.legato); }, 0.f },
        { "pglide", 1.f, [](const kyv::Patch& p) { return float(p.pglide); }, 1.f },
        // oscillator 2 codes its modes 0, 2, 3
        { "o2mode", 0.f, [](const kyv::Patch& p) { return float(p.o2mode); }, 0.f },
        { "o2mode", 1.f, [](const kyv::Patch& p) { return float(p.o2mode); }, 2.f },
        { "o2mode", 1.5f, [](const kyv::Patch& p) { return float(p.o2mode); }, 3.f },
        { "o2mode", 2.f, [](const kyv::Patch& p) { return float(p.o2mode); }, 3.f },
        { "o2mode", 7.f, [](const kyv::Patch& p) { return float(p.o2mode); }, 0.f },
        // the sub oscillator's choices are octaves down
        { "suboct", 0.5f, [](const kyv::Patch& p) { return float(p.suboct); }, -1.f },
        { "suboct", 1.f, [](const kyv::Patch& p) { return float(p.suboct); }, -2.f },
        { "o1mode", 3.f, [](const kyv::Patch& p) { return float(p.o1mode); }, 3.f },
        { "o1mode", 2.5f, [](const kyv::Patch& p) { return float(p.o1mode); }, 3.f },
        // copy
        { "cutoff", 345.6f, [](const kyv::Patch& p) { return p.cutoff; }, 345.6f },
        { "m3amt", -0.75f, [](const kyv::Patch& p) { return p.mods[2].amt; }, -0.75f },
        // a value that is not finite stores the row default
        { "cutoff", nan, [](const kyv::Patch& p) { return p.cutoff; }, 1200.f },
        { "envamt", -inf, [](const kyv::Patch& p) { return p.envamt; }, 2.5f },
        { "unison", inf, [](const kyv::Patch& p) { return float(p.unison); }, 1.f },
        { "lfo1wave", nan, [](const kyv::Patch& p) { return float(p.lfo1wave); }, 1.f },
        { "legato", nan, [](const kyv::Patch& p) { return float(p.legato); }, 1.f },
        { "o2fine", nan, [](const kyv::Patch& p) { return p.o2fine; }, 0.08f },
        { "windsync", nan, [](const kyv::Patch& p) { return float(p.windsync); }, 12.f },
    };
    for (const auto& c : cases)
    {
        // A new patch for each case, so that a value stored by an earlier case cannot make this
        // one pass.
        kyv::Patch p;
        row(c.id).set(p, c.value);
        EXPECT_EQ(c.field(p), c.stored) << c.id << " set to " << c.value;
    }
}

TEST(ParamTable, SpecialGettersReadCodedFields)
{
    struct Case
    {
        const char* id;
        // Writes the fields directly, without the setters, so the getters are tested on their own
        // and with codes that a setter would not store.
        void (*prepare)(kyv::Patch&);
        float read;
    };
    // The supersaw flag wins over the mode number, so mode 3 with the flag set reads as choice 1.
    // Oscillator 2 codes 2 and 3 read as choices 1 and 2, and code 1, which belongs to no choice,
    // reads as 0. The o2semi getter gives the nearest whole number, with halves away from zero, so
    // 2.5 reads as 3.
    const Case cases[] = {
        { "o1mode", [](kyv::Patch& p) { p.o1mode = 3; }, 3.f },
        { "o1mode", [](kyv::Patch& p) { p.o1mode = 3; p.supersaw = true; }, 1.f },
        { "o2mode", [](kyv::Patch& p) { p.o2mode = 1; }, 0.f },
        { "o2mode", [](kyv::Patch& p) { p.o2mode = 2; }, 1.f },
        { "o2mode", [](kyv::Patch& p) { p.o2mode = 3; }, 2.f },
        { "suboct", [](kyv::Patch& p) { p.suboct = -2; }, 1.f },
        { "suboct", [](kyv::Patch& p) { p.suboct = -1; }, 0.f },
        { "o2semi", [](kyv::Patch& p) { p.o2semi = 7.02f; }, 7.f },
        { "o2semi", [](kyv::Patch& p) { p.o2semi = -7.02f; }, -7.f },
        { "o2semi", [](kyv::Patch& p) { p.o2semi = 2.5f; }, 3.f },
        { "sync", [](kyv::Patch& p) { p.sync = true; }, 1.f },
        { "m5dst", [](kyv::Patch& p) { p.mods[4].dst = 9; }, 9.f },
    };
    for (const auto& c : cases)
    {
        kyv::Patch p;
        c.prepare(p);
        EXPECT_EQ(row(c.id).get(p), c.read) << c.id;
    }

    // The o1mode setter replaces the legacy supersaw flag by the mode.
    kyv::Patch legacy;
    legacy.supersaw = true;
    // If the flag stayed set, the getter would go on giving 1 whatever mode was chosen.
    row("o1mode").set(legacy, 3.f);
    EXPECT_FALSE(legacy.supersaw);
    EXPECT_EQ(row("o1mode").get(legacy), 3.f);
}

// A patch may hold a fraction in o2semi, but its row shows whole semitones. The o2semi getter
// gives the rounded part and the o2fine getter adds what is left to the fine tuning, so the two
// readings together keep the pitch.
TEST(ParamTable, SemitoneFractionShowsAsFineTuningAndSurvivesARoundTrip)
{
    // o2semi - round(o2semi) loses the low bits of the fraction in single precision.
    constexpr float fractionTolerance = 1e-6f;

    struct Case
    {
        float semi, fine;
        float readSemi, readFine;
    };
    // In the last case 4.7 rounds up to 5 and leaves -0.3; with the fine tuning of 0.1 that reads
    // as -0.2, and 5 - 0.2 is still 4.8.
    const Case cases[] = {
        { 7.02f, 0.f, 7.f, 0.02f },
        { -7.02f, 0.f, -7.f, -0.02f },
        { 12.f, 0.08f, 12.f, 0.08f },
        { 4.7f, 0.1f, 5.f, -0.2f },
    };
    for (const auto& c : cases)
    {
        kyv::Patch p;
        p.o2semi = c.semi;
        p.o2fine = c.fine;
        const float semi = row("o2semi").get(p);
        const float fine = row("o2fine").get(p);
        EXPECT_EQ(semi, c.readSemi);
        EXPECT_NEAR(fine, c.readFine, fractionTolerance);

        // Written into a new patch, the readings put the fraction in o2fine. The split between the
        // two fields may differ from the original, so it is their sum that has to match.
        kyv::Patch back;
        row("o2semi").set(back, semi);
        row("o2fine").set(back, fine);
        EXPECT_EQ(back.o2semi, c.readSemi) << "a whole number lands in o2semi";
        EXPECT_NEAR(back.o2semi + back.o2fine, c.semi + c.fine, fractionTolerance);
    }
}

// Every row's default, written by its setter, is the default patch's field: the getter of the
// default patch reads the default back. Writing another value first proves that each setter
// writes the field its getter reads and leaves every other row's field alone.
TEST(ParamTable, DefaultsRoundTripThroughEverySetterAndGetter)
{
    const auto& table = orx::defs();
    const kyv::Patch defaults;

    // Takes the reading of each row in table order. Rows without a getter give a constant 0, which
    // keeps positions in the list equal to row indices.
    const auto readAll = [&table](const kyv::Patch& p)
    {
        std::vector<float> values;
        for (const auto& r : table)
            values.push_back(r.get ? r.get(p) : 0.f);
        return values;
    };
    // The baseline that each changed patch is compared with below.
    const std::vector<float> defaultReads = readAll(defaults);

    for (size_t i = 0; i < table.size(); ++i)
    {
        const orx::ParamDef& r = table[i];
        if (! r.set)
            continue;
        SCOPED_TRACE(r.id);
        // The default is written twice, in the table and in the patch's own initial values, and
        // this keeps the two equal.
        EXPECT_EQ(r.get(defaults), r.def);

        // Picks an end of the range that differs from the default: 20 for cutoff, whose default is
        // 1200, but the maximum of 3 for o1mode, whose default is its minimum. For o2semi this is
        // the whole number -24, which leaves no fraction to show up in the o2fine reading.
        const float other = r.def != r.min ? r.min : r.max;
        kyv::Patch p;
        r.set(p, other);
        EXPECT_EQ(r.get(p), other);

        std::vector<float> reads = readAll(p);
        // Puts the row's own reading back to the default, so a difference that remains belongs to
        // some other row.
        reads[i] = defaultReads[i];
        EXPECT_EQ(reads, defaultReads) << "the setter touched another row's field";

        // Going back to the default must restore every reading, which also catches a setter that
        // leaves a side effect behind.
        r.set(p, r.def);
        EXPECT_EQ(readAll(p), defaultReads);
    }
}

// Every block assembles its patch through the rows' setters, and a host may end its process while
// its audio thread still plays: the rows stay usable after the exit handlers ran.
TEST(ParamTable, StaysUsableAfterTheExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where the table is not built yet
    // The plus sign turns the lambda into a plain function pointer, which is possible as long as
    // it captures nothing.
    const auto setCutoff = +[] {
        kyv::Patch patch;
        // Looks the row up again on each call, so the search by id, the table and the setter
        // itself are all used after the exit handlers.
        orx::defs()[static_cast<size_t>(orx::paramIndex("cutoff"))].set(patch, 345.6f);
        return patch.cutoff;
    };
    // The child process has to end normally with code 0; a crash while it reads the table ends it
    // by a signal or with another code and fails the test.
    EXPECT_EXIT(testing_support::exitAndReadAgain(setCutoff), testing::ExitedWithCode(0), "");
}

} // namespace
