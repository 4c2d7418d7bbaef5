/*
 * Checks how a processor's sound is written to and read from a "SOUND" value tree. The tests set
 * up a fresh Harness, capture or load a tree, often by way of XML text, then compare parameters,
 * steps, chord and names. Most of the cases are malformed input, which pins down which values are
 * clamped, which fall back to a default and which leave the present sound alone. The step and
 * chord readers are also called directly, without a processor.
 */
#include "ProcessorHarness.h"

#include "processor/SoundDocument.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace processor_testing;

// A value inside each row's range that differs from the row's default.
float sampleValue(const orx::ParamDef& row, size_t index)
{
    // Rows that are not Float take an end of their range: the maximum, or the minimum when the
    // default already is the maximum.
    if (row.kind != orx::ParamDef::Float)
        return row.def == row.max ? row.min : row.max;
    // Spreads the rows over 0.1 to 0.892 of their range, clear of both ends, so clamping cannot
    // hide an error. Row 1 gives 0.1 + 0.8 * 0.37 = 0.396; since 37 and 100 share no factor, a
    // fraction repeats only after 100 rows, and two neighbours swapped by mistake would show.
    const float fraction = 0.1f + 0.8f * static_cast<float>((index * 37) % 100) / 100.f;
    return row.min + (row.max - row.min) * fraction;
}

TEST(SoundDocument, CaptureAndLoadCarryTheWholeSound)
{
    Harness a;
    for (size_t i = 0; i < orx::defs().size(); ++i)
        a.proc->setValue(orx::defs()[i].id, sampleValue(orx::defs()[i], i));
    {
        // The block gives the lock back before the capture below; a juce::SpinLock is not
        // re-entrant.
        const juce::SpinLock::ScopedLockType lock(a.proc->seqLock);
        // The first and the last step are changed, with opposite flags, so an index off by one or
        // a mix-up of rest and tie fails the comparison of SEQ.
        a.proc->steps[0] = { 5, 0.5f, 1.2f, false, true };
        a.proc->steps[63] = { -12, 1.f, 0.1f, true, false };
        a.proc->chordIntervals = { 0, 3, 7, 10 };
    }
    a.proc->soundName = "Night & <Day>";
    a.proc->soundCategory = "PAD";
    const auto first = a.proc->captureSoundState();

    // Through XML text, as a sound file carries it.
    const auto reread = juce::ValueTree::fromXml(first.toXmlString());
    Harness b;
    // Cleared first, so that only the load can account for the flag being set.
    b.proc->soundChanged = false;
    b.proc->loadSoundState(reread);
    EXPECT_TRUE(b.proc->soundChanged.load());
    const auto second = b.proc->captureSoundState();

    // Compared exactly, not within a tolerance: a float must come back from its text bit for bit
    // in value.
    const auto before = documentValues(first), after = documentValues(second);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << orx::defs()[i].id << " " << before[i] << " " << after[i];
    EXPECT_TRUE(first.getChildWithName("SEQ").isEquivalentTo(second.getChildWithName("SEQ")));
    EXPECT_EQ(second.getChildWithName("CHORD").getProperty("intervals").toString(), "0 3 7 10");
    EXPECT_EQ(second.getProperty("name").toString(), "Night & <Day>");
    EXPECT_EQ(second.getProperty("category").toString(), "PAD");
    EXPECT_EQ(static_cast<int>(second.getProperty("format")), 1);
}

TEST(SoundDocument, WritesEveryRowInTableOrder)
{
    Harness h;
    const auto params = h.proc->captureSoundState().getChildWithName("PARAMS");
    // The row count is fixed here on purpose, so adding or removing a parameter means changing
    // both uses of 139.
    ASSERT_EQ(params.getNumProperties(), 139);
    for (int i = 0; i < 139; ++i)
        EXPECT_EQ(params.getPropertyName(i).toString(), juce::String(orx::defs()[static_cast<size_t>(i)].id));
    const auto seq = h.proc->captureSoundState().getChildWithName("SEQ");
    // All the steps are written, also those still at their defaults.
    ASSERT_EQ(seq.getNumChildren(), 64);
    EXPECT_EQ(static_cast<int>(seq.getChild(63).getProperty("i")), 63);
}

TEST(SoundDocument, ReadsMissingOddAndOutOfRangeValues)
{
    // The id names the parameter to check, which need not be the one in the document.
    struct Case
    {
        const char* xml;
        const char* id;
        float expected;
    };
    // A finite number outside the range goes to the nearest end: 50000 becomes 20000, and -.5E1,
    // which is -5, becomes 20. Text that is no number, or one whose size does not fit, gives the
    // default instead, even 1e-99999999999999999999, which clamping would have made 20. Stepped
    // rows round: 2.6 voices become 3.
    const Case cases[] = {
        { R"(<SOUND><PARAMS cutoff="50000"/></SOUND>)", "cutoff", 20000.f },
        { R"(<SOUND><PARAMS cutoff="nan"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS cutoff="inf"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS cutoff="1e300"/></SOUND>)", "cutoff", 1200.f },
        // Text that is not a number is a typo, not 0 (cutoff 20 Hz, volume 0: a silent sound).
        { R"(<SOUND><PARAMS cutoff="abc"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS cutoff="0x40"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS cutoff="800 Hz"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS volume="banana"/></SOUND>)", "volume", 0.5f },
        { R"(<SOUND><PARAMS cutoff=" 8e2 "/></SOUND>)", "cutoff", 800.f },
        { R"(<SOUND><PARAMS cutoff="-.5E1"/></SOUND>)", "cutoff", 20.f }, // a number, snapped
        { R"(<SOUND><PARAMS cutoff="+1e99999999999999999999"/></SOUND>)", "cutoff", 1200.f }, // too large
        { R"(<SOUND><PARAMS cutoff="1e-99999999999999999999"/></SOUND>)", "cutoff", 1200.f },
        { R"(<SOUND><PARAMS res="0.7" nosuchid="3"/></SOUND>)", "res", 0.7f },
        { R"(<SOUND><PARAMS res="0.7"/></SOUND>)", "cutoff", 1200.f },       // missing: default
        { R"(<SOUND name="x"/>)", "o2fine", 0.08f },                          // no PARAMS at all
        { R"(<SOUND><PARAMS unison="2.6"/></SOUND>)", "unison", 3.f },
        { R"(<SOUND><PARAMS arpon="0.7"/></SOUND>)", "arpon", 1.f },
    };
    for (const auto& c : cases)
    {
        Harness h;
        // Moves cutoff off its default of 1200, so a document without it must reset it rather than
        // keep 5000.
        h.proc->setValue("cutoff", 5000.f);
        h.proc->loadSoundState(juce::ValueTree::fromXml(c.xml));
        EXPECT_FLOAT_EQ(h.raw(c.id), c.expected) << c.xml;
        EXPECT_TRUE(std::isfinite(h.raw(c.id)));
    }
}

TEST(SoundDocument, NameAndCategoryDefaults)
{
    Harness h;
    h.proc->loadSoundState(juce::ValueTree::fromXml("<SOUND/>"));
    EXPECT_EQ(h.proc->soundName, "Untitled");
    EXPECT_EQ(h.proc->soundCategory, "USER");
}

TEST(SoundDocument, IgnoresOtherRoots)
{
    // The root's name must match exactly, including case; a longer name that merely starts with
    // SOUND is refused too.
    const char* roots[] = { "<Sound name=\"a\"/>", "<SOUNDS name=\"a\"/>", "<ORNIVAX/>", "<MEMORIES/>" };
    for (const char* xml : roots)
    {
        Harness h;
        h.proc->soundChanged = false;
        h.proc->loadSoundState(juce::ValueTree::fromXml(xml));
        // This is the name a new processor starts with, so it shows that nothing was loaded.
        EXPECT_EQ(h.proc->soundName, "808 Glide Sub") << xml;
        EXPECT_FALSE(h.proc->soundChanged.load()) << xml;
    }
    Harness h;
    h.proc->loadSoundState(juce::ValueTree());
    EXPECT_EQ(h.proc->soundName, "808 Glide Sub");
}

TEST(SoundDocument, ReadsSteps)
{
    const auto steps = orx::sounddoc::readSteps(juce::ValueTree::fromXml(
        R"(<SEQ>
             <STEP i="3" semis="4" vel="0.5" gate="0.25" rest="1" tie="0"/>
             <STEP i="3" semis="7"/>
             <STEP i="64" semis="9"/>
             <STEP i="-1" semis="9"/>
             <STEP semis="9"/>
             <ANY i="5" vel="5"/>
             <STEP i="6" vel="nan" gate="inf"/>
             <STEP i="banana" semis="11"/>
             <STEP i="7" semis="x" vel="loud" gate="0x1" rest="99999999999999999999" tie="Yes"/>
             <STEP i="8" rest="1x" tie="0.0"/>
           </SEQ>)"));
    // The later of two entries for step 3 replaces it whole: vel returns to 0.85 instead of
    // keeping the 0.5 of the first.
    EXPECT_EQ(steps[3].semis, 7);
    EXPECT_FLOAT_EQ(steps[3].vel, 0.85f);
    EXPECT_FALSE(steps[3].rest);
    // The child's element name is not looked at, and a velocity above 1 is kept as it is.
    EXPECT_FLOAT_EQ(steps[5].vel, 5.f);
    EXPECT_FLOAT_EQ(steps[6].vel, 0.85f);
    EXPECT_FLOAT_EQ(steps[6].gate, 0.6f);
    EXPECT_EQ(steps[7].semis, 0);
    EXPECT_FLOAT_EQ(steps[7].vel, 0.85f);
    EXPECT_FLOAT_EQ(steps[7].gate, 0.6f);
    // A number too large for an int still counts as true, and so does the word "Yes"; "1x" on step
    // 8 is neither and reads as false.
    EXPECT_TRUE(steps[7].rest);
    EXPECT_TRUE(steps[7].tie);
    EXPECT_FALSE(steps[8].rest);
    EXPECT_FALSE(steps[8].tie);
    // Step 0 would also catch an entry without an index, and step 63 an index of 64 pulled back
    // into range.
    for (size_t i : { 0u, 1u, 63u }) // an index that is not a number overwrites no step
    {
        EXPECT_EQ(steps[i].semis, 0);
        EXPECT_FLOAT_EQ(steps[i].gate, 0.6f);
    }
}

TEST(SoundDocument, ParsesChordIntervals)
{
    struct Case
    {
        const char* text;
        std::vector<int> expected;
    };
    // Tokens are split at spaces and read up to the first character that is not part of the
    // number, so "5,7" gives 5 alone. Values are limited to -36 to 36, even those too long for an
    // int, and the list ends after 16.
    const Case cases[] = {
        { "0 7 12", { 0, 7, 12 } },
        { "  4   7  ", { 4, 7 } },
        { "5,7", { 5 } },
        { "abc 5", { 5 } }, // a token without a number is skipped
        { "banana", {} },   // so the chord stays as it was
        { "99 -99", { 36, -36 } },
        { "99999999999999999999 -99999999999999999999", { 36, -36 } },
        { "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "", {} },
        { "   ", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::sounddoc::parseIntervals(c.text), c.expected) << c.text;
}

TEST(SoundDocument, EmptyOrMissingChordKeepsTheCurrentOne)
{
    const char* docs[] = { R"(<SOUND><CHORD intervals=""/></SOUND>)", R"(<SOUND/>)", R"(<SOUND><CHORD/></SOUND>)" };
    for (const char* xml : docs)
    {
        Harness h;
        // Differs from what a load could bring in, so finding it again proves the chord was left
        // untouched.
        h.proc->chordIntervals = { 0, 4 };
        h.proc->loadSoundState(juce::ValueTree::fromXml(xml));
        EXPECT_EQ(h.proc->chordIntervals, (std::vector<int> { 0, 4 })) << xml;
    }
    Harness h;
    // A cleared chord is still written, as an empty attribute, which a later load treats like a
    // missing one.
    h.proc->chordIntervals.clear();
    const auto doc = h.proc->captureSoundState();
    EXPECT_EQ(doc.getChildWithName("CHORD").getProperty("intervals").toString(), "");
}

} // namespace
