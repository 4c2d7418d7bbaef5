/*
 * Checks how parameter values, read through one pointer per table row, become a kyv::Patch, with
 * the tempo turned into a delay time and the macro knobs applied on top. Cells supplies the values
 * and pointers, assemblePatch builds a whole patch from them, and readAll turns that patch back
 * into one number per row through the table's getters. PatchAssembler keeps its patch between
 * calls, so it is compared with a whole assembly after each change. The row order of orx::defs()
 * ties everything together: cell, pointer and getter result share one index.
 */
#include "processor/PatchAssembly.h"

#include "factory/PatchCompare.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

// The raw cells a processor would hold: one atomic per row, set to the row defaults.
struct Cells
{
    // Atomics can't be copied, so a Cells can't be either. That matters because pointers holds
    // addresses inside this very array, and a copy would still point into the original.
    std::array<std::atomic<float>, orx::numParams> value;
    // A null entry stands for a row without a cell; tests that need one clear it after
    // construction.
    orx::RawParams pointers {};

    Cells()
    {
        const auto& table = orx::defs();
        for (size_t i = 0; i < table.size(); ++i)
        {
            value[i].store(table[i].def);
            pointers[i] = &value[i];
        }
    }

    // An index outside the table, a negative one included, makes at() throw, so a bad id fails the
    // test instead of writing past the array.
    void set(const char* id, float v) { value.at(size_t(orx::paramIndex(id))).store(v); }

    kyv::Patch assemble(double bpm = 120.0) const
    {
        kyv::Patch p;
        orx::assemblePatch(p, pointers, bpm);
        return p;
    }
};

// Gives one value per table row, in row order. A row without a getter reads as 0 for any patch,
// which keeps the indexes aligned but also means such a row compares equal whatever the patch
// holds; those fields need checks of their own.
std::vector<float> readAll(const kyv::Patch& p)
{
    std::vector<float> values;
    for (const auto& r : orx::defs())
        values.push_back(r.get ? r.get(p) : 0.f);
    return values;
}

TEST(PatchAssembly, AllDefaultsAt120BpmGiveTheDefaultPatch)
{
    const kyv::Patch defaults;
    const kyv::Patch assembled = Cells().assemble(120.0);

    const auto& table = orx::defs();
    const std::vector<float> want = readAll(defaults);
    const std::vector<float> got = readAll(assembled);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << table[i].id;

    // What the getters cannot tell apart.
    EXPECT_EQ(assembled.supersaw, defaults.supersaw);
    EXPECT_EQ(assembled.o2semi, defaults.o2semi);
    EXPECT_EQ(assembled.o2fine, defaults.o2fine);
    EXPECT_EQ(assembled.dlysec, defaults.dlysec);
    // The literal pins the default itself, not just agreement with the default patch: 0.75 beats x
    // 60 / 120 = 0.375 s.
    EXPECT_EQ(assembled.dlysec, 0.375f);
}

TEST(PatchAssembly, PlainValuesAssembleLikeTheCells)
{
    Cells cells;
    cells.set("cutoff", 3000.f);
    cells.set("dlytime", 9.f);
    cells.set("mac1", 0.25f);

    // The same assembly also takes plain floats. They are copied from the cells in row order, so
    // both inputs describe one sound and the results can be compared exactly.
    std::array<float, orx::numParams> plain {};
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = cells.value[i].load();
    kyv::Patch fromPlain;
    orx::assemblePatch(fromPlain, plain, 100.0);

    const kyv::Patch fromCells = cells.assemble(100.0);
    EXPECT_EQ(readAll(fromPlain), readAll(fromCells));
    EXPECT_EQ(fromPlain.dlysec, fromCells.dlysec);
    // A quarter-turned "mac1" halves the cutoff: the factor runs from 1/4 at 0 through 1 at 0.5 to
    // 4 at 1, so 0.25 gives 3000 x 0.5 = 1500.
    EXPECT_EQ(fromPlain.cutoff, 1500.f);
}

TEST(PatchAssembly, DelayTimeFollowsTheDivisionAndTheTempo)
{
    // seconds = beats x 60 / bpm: at 120 BPM half the beats, at 60 BPM the beats, at most 2 s.
    const float beats[] = { 0.125f, 1.f / 6.f, 0.25f, 0.375f, 1.f / 3.f, 0.5f, 0.75f, 2.f / 3.f, 1.f, 1.5f, 2.f, 4.f };
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        // Exact equality is fair here, since halving a float loses nothing. The longest division,
        // 4 beats, lands right on the 2 s limit.
        EXPECT_EQ(orx::delaySeconds(i, 120.0), beats[i] / 2.f);
        // Only the last division is cut at this tempo: its 4 beats would last 4 s.
        EXPECT_EQ(orx::delaySeconds(i, 60.0), std::min(beats[i], 2.f));
    }

    struct Case
    {
        // The raw row value, a division index held as a float, so it can carry fractions, lie out
        // of range or be NaN.
        float dlytime;
        double bpm;
        float seconds;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN tempos also count as 20 BPM: 0.25 beats x 60 / 20 = 0.75 s. An
    // infinite tempo gives 0 s, which the 0.01 s floor lifts. A division is truncated and held to
    // 0..11, so -0.7 plays division 0 (0.125 x 0.5 = 0.0625 s) and 25 plays division 11.
    const Case cases[] = {
        { 11.f, 60.0, 2.f },                          // 4 s held to the longest delay
        { 11.f, 120.0, 2.f },
        { 0.f, 400.0, float(0.125 * 60.0 / 400.0) },  // above the 0.01 s floor
        { 2.f, 10.0, 0.75f },                         // slower than 20 BPM counts as 20
        { 2.f, 0.0, 0.75f },
        { 2.f, -90.0, 0.75f },
        { 2.f, nan, 0.75f },
        { 0.f, std::numeric_limits<double>::infinity(), 0.01f },
        { 6.9f, 120.0, 0.375f },                      // a fraction left by the host is truncated
        { -0.7f, 120.0, 0.0625f },
        { 25.f, 120.0, 2.f },
        { std::numeric_limits<float>::quiet_NaN(), 120.0, 0.375f },  // the row default, 1/8D
    };
    for (const auto& c : cases)
    {
        Cells cells;
        cells.set("dlytime", c.dlytime);
        EXPECT_EQ(cells.assemble(c.bpm).dlysec, c.seconds) << c.dlytime << " at " << c.bpm << " BPM";
    }
}

// The fields each knob moves, from "mac1" to "mac8".
const std::set<std::string> macroFields[orx::rows::numMacros] = {
    { "cutoff", "air" },        { "warmth" },         { "motdepth", "lfo1filt" }, { "revmix", "dlymix" },
    { "aa", "fa" },             { "unidet", "unispread" }, { "mdrive", "drive" },    { "envamt", "res" },
};

TEST(PatchAssembly, MacrosMoveTheirFieldsOnTopOfTheParameters)
{
    // Additions and powers of two in single precision land within a few ulps of the decimals.
    struct Case
    {
        const char* macro;
        float knob;
        const char* id;  // the parameter under the macro, set first
        float value;
        float result;    // the patch field of the same name afterwards
    };
    // The expected values follow the knob first and the field's limits second. "mac1" fully up
    // turns 8000 into 32000, held to 20000; "mac5" fully down divides 0.003 by 8, held to 0.001.
    // "mac8" scales envamt and so keeps its sign: -4 halves to -2, while -3 doubles to -6 and is
    // held to -4.
    const Case cases[] = {
        { "mac1", 1.f, "cutoff", 1200.f, 4800.f },
        { "mac1", 0.f, "cutoff", 1200.f, 300.f },
        { "mac1", 0.5f, "cutoff", 1200.f, 1200.f },
        { "mac1", 1.f, "cutoff", 8000.f, 20000.f },
        { "mac1", 0.f, "cutoff", 40.f, 20.f },
        { "mac1", 1.f, "air", 0.f, 4.f },
        { "mac1", 0.f, "air", 0.f, -4.f },
        { "mac1", 1.f, "air", 10.f, 12.f },
        { "mac2", 1.f, "warmth", 0.f, 6.f },
        { "mac2", 0.f, "warmth", -9.f, -12.f },
        { "mac2", 0.75f, "warmth", 1.f, 4.f },
        { "mac3", 0.f, "lfo1filt", 3.f, 0.f },
        { "mac3", 0.25f, "lfo1filt", 2.f, 1.f },
        { "mac3", 0.5f, "lfo1filt", 2.f, 2.f },
        { "mac3", 1.f, "lfo1filt", 1.f, 2.5f },
        { "mac3", 1.f, "lfo1filt", 3.f, 4.f },
        { "mac3", 0.f, "motdepth", 0.3f, 0.f },
        { "mac3", 0.f, "motdepth", 0.75f, 0.25f },
        { "mac3", 1.f, "motdepth", 0.25f, 0.75f },
        { "mac4", 1.f, "revmix", 0.5f, 0.85f },
        { "mac4", 0.f, "revmix", 0.5f, 0.15f },
        { "mac4", 1.f, "dlymix", 0.5f, 0.75f },
        { "mac4", 0.f, "dlymix", 0.1f, 0.f },
        { "mac5", 1.f, "aa", 0.003f, 0.024f },
        { "mac5", 0.f, "aa", 0.003f, 0.001f },
        { "mac5", 0.f, "aa", 0.08f, 0.01f },
        { "mac5", 1.f, "aa", 5.f, 10.f },
        { "mac5", 1.f, "fa", 0.005f, 0.04f },
        { "mac5", 0.f, "fa", 0.005f, 0.001f },
        { "mac6", 1.f, "unidet", 0.1f, 0.2f },
        { "mac6", 0.f, "unidet", 0.1f, 0.05f },
        { "mac6", 1.f, "unidet", 0.4f, 0.5f },
        { "mac6", 1.f, "unispread", 0.8f, 1.f },
        { "mac6", 0.f, "unispread", 0.8f, 0.3f },
        { "mac7", 1.f, "mdrive", 0.f, 0.4f },
        { "mac7", 0.f, "mdrive", 0.f, 0.f },
        { "mac7", 1.f, "drive", 0.3f, 0.7f },
        { "mac7", 0.f, "drive", 0.3f, 0.f },
        { "mac8", 0.f, "envamt", -4.f, -2.f },
        { "mac8", 1.f, "envamt", 6.f, 8.f },
        { "mac8", 1.f, "envamt", -3.f, -4.f },
        { "mac8", 1.f, "envamt", 2.5f, 5.f },
        { "mac8", 1.f, "res", 0.2f, 0.4f },
        { "mac8", 0.f, "res", 0.1f, 0.f },
        { "mac8", std::numeric_limits<float>::quiet_NaN(), "res", 0.2f, 0.2f },  // a broken knob sits at its default
    };
    for (const auto& c : cases)
    {
        // Fresh cells for each case leave the other seven knobs at their defaults, where they move
        // nothing.
        Cells cells;
        cells.set(c.id, c.value);
        cells.set(c.macro, c.knob);
        const kyv::Patch p = cells.assemble();
        // The getter is called without a null check, so a case may only name a row that has one.
        const float result = orx::defs()[size_t(orx::paramIndex(c.id))].get(p);
        EXPECT_FLOAT_EQ(result, c.result) << c.macro << " at " << c.knob << " on " << c.id << " " << c.value;
        EXPECT_EQ(cells.value[size_t(orx::paramIndex(c.id))].load(), c.value) << "the parameter itself stays";
    }
}

TEST(PatchAssembly, EachMacroMovesOnlyItsOwnFields)
{
    const auto& table = orx::defs();
    for (int k = 0; k < orx::rows::numMacros; ++k)
    {
        // Both ends are tried because a field could respond on one side of the knob's middle and
        // stay put on the other.
        for (const float knob : { 0.f, 1.f })
        {
            Cells cells;
            // Values away from every clamp, so that each of the knob's fields has to move.
            cells.set("cutoff", 1000.f);
            cells.set("air", 1.f);
            cells.set("warmth", 1.f);
            cells.set("motdepth", 0.5f);
            cells.set("lfo1filt", 1.f);
            cells.set("revmix", 0.5f);
            cells.set("dlymix", 0.5f);
            cells.set("aa", 0.1f);
            cells.set("fa", 0.1f);
            cells.set("unidet", 0.2f);
            cells.set("unispread", 0.5f);
            cells.set("mdrive", 0.5f);
            cells.set("drive", 0.5f);
            cells.set("envamt", 2.f);
            cells.set("res", 0.5f);
            const std::vector<float> before = readAll(cells.assemble());

            // Relies on the eight macro rows standing next to each other in the table, starting at
            // mac1.
            cells.value[size_t(orx::rows::mac1 + k)].store(knob);
            const kyv::Patch moved = cells.assemble();
            const std::vector<float> after = readAll(moved);

            for (size_t i = 0; i < table.size(); ++i)
            {
                // A field listed in macroFields needs a getter: without one it reads 0 before and
                // after, and the check that it moved fails.
                const bool own = macroFields[k].count(table[i].id) > 0;
                if (own)
                    EXPECT_NE(after[i], before[i]) << "mac" << k + 1 << " at " << knob << " leaves " << table[i].id;
                else
                    EXPECT_EQ(after[i], before[i]) << "mac" << k + 1 << " at " << knob << " moves " << table[i].id;
            }
            // Checked apart because the getters don't show the delay time in seconds; no knob may
            // disturb it.
            EXPECT_EQ(moved.dlysec, 0.375f);
        }
    }
}

TEST(PatchAssembly, MissingCellsKeepDefaultsAndReadAsZeroForDelayAndMacros)
{
    orx::RawParams none {};
    kyv::Patch p;
    p.cutoff = 5.f;  // assembly starts from the default patch, not from what `out` held
    orx::assemblePatch(p, none, 120.0);

    // 0.125 beats x 60 / 120 = 0.0625 s. A missing cell reads as 0 here, not as the row default,
    // which would give 0.375 s.
    EXPECT_EQ(p.dlysec, 0.0625f);                       // division 0, "1/32"
    // The default cutoff of 1200 divided by 4, since a missing knob reads as 0 and not as its
    // neutral middle.
    EXPECT_EQ(p.cutoff, 300.f);                         // "Macro Bright" fully down
    EXPECT_EQ(p.aa, 0.001f);                            // "Macro Attack" fully down, held to 1 ms
    EXPECT_EQ(p.lfo1wave, kyv::Patch {}.lfo1wave);      // fields without a macro keep their defaults
    EXPECT_EQ(p.legato, kyv::Patch {}.legato);
    EXPECT_EQ(p.windsync, kyv::Patch {}.windsync);
}

// The audio thread's kept patch, changed one row at a time through every row (to its ends, a
// middle value, its default and values a broken host could write), with the tempo moving and
// back, must be the patch a whole assembly gives at every step.
TEST(PatchAssembly, TheKeptPatchFollowsEveryChangeAsAWholeAssemblyWould)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto& table = orx::defs();
    struct Layout
    {
        const char* what;
        std::set<std::string> missing; // rows without a cell
    };
    // The second layout mixes both kinds of missing row: "dlytime" and "mac3" then read as zero,
    // while the others keep the patch default.
    const Layout layouts[] = {
        { "every row has a cell", {} },
        { "some rows have none", { "cutoff", "dlytime", "mac3", "o1mode", "arpon" } },
    };
    for (const auto& layout : layouts)
    {
        Cells cells;
        for (const auto& id : layout.missing)
            cells.pointers[size_t(orx::paramIndex(id.c_str()))] = nullptr;
        // One assembler lives through all steps of a layout, so anything stale it keeps from an
        // earlier step shows up as a difference later.
        orx::PatchAssembler kept;
        double bpm = 120.0;
        // Captures by reference, so each call sees the cells and the tempo as they are at that
        // moment.
        const auto expectSame = [&](const std::string& step) {
            kyv::Patch whole;
            orx::assemblePatch(whole, cells.pointers, bpm);
            EXPECT_EQ(factory_test::patchDifferences(kept.assemble(cells.pointers, bpm), whole), "")
                << layout.what << ", " << step;
        };
        expectSame("first call");
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto& row = table[i];
            for (const float v : { row.max, row.min, 0.5f * (row.min + row.max), nan, inf, -inf, row.def })
            {
                // Written straight into the cell, with no range check on the way, so NaN and
                // infinities reach the assembly. For a row whose pointer is null the write must
                // have no effect on either patch.
                cells.value[i].store(v);
                expectSame(std::string(row.id) + " := " + std::to_string(v));
            }
            // Leaves the row at its minimum, so later rows are tried against a sound that moves
            // further and further from the defaults.
            cells.value[i].store(row.min);
        }
        // The repeated 90 checks a call where nothing changed. NaN followed by 0 changes the input
        // but not the delay, as both count as 20 BPM.
        for (const double tempo : { 90.0, 90.0, std::nan(""), 0.0, 300.0 })
        {
            bpm = tempo;
            expectSame("tempo " + std::to_string(tempo));
        }
    }
}

TEST(PatchAssembly, AllocatesNothing)
{
    Cells cells;
    cells.set("mac1", 0.9f);
    cells.set("dlytime", 3.f);
    kyv::Patch p;
    orx::assemblePatch(p, cells.pointers, 120.0);  // the table is built before the audio runs

    orx::PatchAssembler kept;
    // The first call has the whole patch to build, so it is made before counting starts; the loop
    // then measures only repeated calls.
    kept.assemble(cells.pointers, 120.0);

    testing_support::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        orx::assemblePatch(p, cells.pointers, 90.0 + block);
        // Moves a row in each block, so the kept assembler has a change to apply and can't pass by
        // doing nothing. The id lookup runs inside the counted stretch too, so it must not
        // allocate either.
        cells.set("cutoff", 100.f + float(block));
        kept.assemble(cells.pointers, 90.0 + block);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
