/*
 * Checks which voice a key press lands on, which voice gives way when none is idle, and how mono,
 * legato, unison and poly glide change that. Each table row is a script: run plays its steps into
 * a new synth, describe turns the held keys and sounding voices into one line of text, and that
 * line must match the row's text exactly. The remaining tests call noteOn directly and read the
 * voice fields, for details the text leaves out, such as order numbers, filter memories and
 * oscillator phases. Patch settings have to be in place before the note event they are meant to
 * affect.
 */
#include "engine/Synth.h"

#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// One entry of a script. Steps run strictly in list order, and time advances only in wait steps,
// so presses without a wait between them happen at the same sample position.
struct Step
{
    enum Kind
    {
        on,       // value: key
        off,      // value: key
        wait,     // value: output samples to render
        allOff,   // releaseAll
        fill,     // value: first key; presses `count` consecutive keys
        unison,   // value: voices per note from now on
        mono,     // value: 1 mono, 0 poly from now on
    };
    Kind kind;
    int value = 0;
    // Read by fill alone; the other kinds leave it at 0.
    int count = 0;
};

// These helpers let a table row read like a score. Each sets just the fields its kind uses, and
// the rest keep their default of 0.
Step on(int key) { return { Step::on, key }; }
Step off(int key) { return { Step::off, key }; }
Step wait(int samples) { return { Step::wait, samples }; }
Step allOff() { return { Step::allOff }; }
Step fill(int firstKey, int count) { return { Step::fill, firstKey, count }; }
Step unison(int n) { return { Step::unison, n }; }
Step mono(bool on) { return { Step::mono, on ? 1 : 0 }; }

// The sample counts below are tied to this rate: 4800 samples are 100 ms only at 48 kHz, so
// changing it means recomputing them, or the glide and envelope scenarios shift in time.
constexpr float rate = 48000.f;
constexpr int ms20 = 960;      // 20 ms at 48 kHz
constexpr int ms100 = 4800;
constexpr int halfSecond = 24000;
constexpr int twoSeconds = 96000;

// Carries out the steps on the given synth, which keeps its state afterwards for describe to read.
void run(kyv::Synth& synth, const std::vector<Step>& steps)
{
    // Scratch output: rendering serves to advance envelopes and glide timing, and the samples are
    // not looked at.
    std::vector<float> l(4096), r(4096);
    for (const Step& s : steps)
    {
        switch (s.kind)
        {
        case Step::on: synth.noteOn(s.value, 1.f); break;
        case Step::off: synth.noteOff(s.value); break;
        case Step::allOff: synth.releaseAll(); break;
        case Step::fill:
            for (int k = 0; k < s.count; ++k)
                synth.noteOn(s.value + k, 1.f);
            break;
        // Writes the patch only. No voice is touched here; the new count matters from the next
        // note event on, which is how a script can mix one unison note with single ones.
        case Step::unison: synth.patch.unison = s.value; break;
        case Step::mono: synth.patch.mono = s.value != 0; break;
        case Step::wait:
            // Renders in pieces no longer than the buffers: ms100 becomes 4096 + 704 samples.
            // Raising the 4096 here without resizing l and r would write past their ends.
            for (int left = s.value; left > 0; left -= 4096)
                synth.render(l.data(), r.data(), std::min(left, 4096));
            break;
        }
    }
}

// "held <keys> | <voice>:<note>[#copy][@start pitch]/<stage>[r] ..." for every sounding voice.
// The start pitch shows only where it differs from the note; r marks a released voice.
std::string describe(const kyv::Synth& synth)
{
    // Default stream formatting prints a whole-number float without decimals, so a start pitch of
    // 60 appears as @60.
    std::ostringstream s;
    s << "held";
    // Keys are listed in the order the synth stores them, so the expected texts pin that order as
    // well as the contents.
    for (int key : synth.held)
        s << ' ' << key;
    s << " |";
    for (std::size_t i = 0; i < synth.voices.size(); ++i)
    {
        const kyv::Voice& v = synth.voices[i];
        // Stage 0 is an idle voice. A released voice stays listed until its envelope has ended,
        // which is why many rows still show old notes at stage 4.
        if (v.aenvStage == 0)
            continue;
        s << ' ' << i << ':' << v.note;
        // Copy 0 prints no suffix. The mono unison row shows two voices without one, so copies
        // made in mono keep index 0.
        if (synth.copyIndex[i] != 0)
            s << '#' << synth.copyIndex[i];
        if (v.pitch != static_cast<float>(v.note))
            s << '@' << v.pitch;
        // In the scenarios, 1 is a voice just started, 2 appears after 20 to 120 ms, 3 after two
        // seconds, and 4 comes together with r.
        s << '/' << v.aenvStage;
        if (v.released)
            s << 'r';
    }
    return s.str();
}

// Rows fill these fields by position, so a new field belongs where no existing row shifts, or all
// rows need editing.
struct Case
{
    const char* name;
    bool mono = false;
    bool legato = true;
    bool pglide = false;
    float glide = 0.f;
    std::vector<Step> steps;
    const char* expected;
};

TEST(NoteAllocation, Scenarios)
{
    // A named local lives until the test ends and so spans every render below; an unnamed
    // temporary would be destroyed at once.
    testing_support::FlushDenormals ftz;
    // In the stealing rows fill(60, 16) occupies voices 0 to 15, so the next key must take one
    // over. In the quietest-voice row key 60 has decayed for 120 ms and key 61 for 20 ms, so voice
    // 0 goes to key 80. In the rank rows the released chord 60 64 67 feeds 62 65 69 lowest to
    // lowest: 62 from 60, 65 from 64, 69 from 67. The grouping rows place a key 40 ms after the
    // first inside the group and one at 60 ms outside it.
    const Case cases[] = {
        // ---- poly voice choice and stealing
        { "poly notes take the first idle voices", false, true, false, 0.f,
          { on(60), on(64), on(67) },
          "held 60 64 67 | 0:60/1 1:64/1 2:67/1" },
        { "a 17th note steals the oldest voice", false, true, false, 0.f,
          { fill(60, 16), on(80) },
          "held 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 80 | 0:80/1 1:61/1 2:62/1 3:63/1 4:64/1 5:65/1 "
          "6:66/1 7:67/1 8:68/1 9:69/1 10:70/1 11:71/1 12:72/1 13:73/1 14:74/1 15:75/1" },
        { "of two voices with the oldest order the lower index is stolen first", false, true, false, 0.f,
          { unison(2), on(60), unison(1), fill(61, 14), on(80), on(81) },
          "held 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 80 81 | 0:80/1 1:81/1 2:61/1 3:62/1 4:63/1 5:64/1 "
          "6:65/1 7:66/1 8:67/1 9:68/1 10:69/1 11:70/1 12:71/1 13:72/1 14:73/1 15:74/1" },
        { "the quietest released voice is stolen before any held one", false, true, false, 0.f,
          { fill(60, 16), off(60), wait(ms100), off(61), wait(ms20), on(80) },
          "held 62 63 64 65 66 67 68 69 70 71 72 73 74 75 80 | 0:80/1 1:61/4r 2:62/2 3:63/2 4:64/2 5:65/2 "
          "6:66/2 7:67/2 8:68/2 9:69/2 10:70/2 11:71/2 12:72/2 13:73/2 14:74/2 15:75/2" },
        { "an idle voice wins over released ones; equal levels go to the lower index", false, true, false, 0.f,
          { fill(60, 16), off(60), wait(twoSeconds), off(61), off(62), wait(ms100), on(80), on(81) },
          "held 63 64 65 66 67 68 69 70 71 72 73 74 75 80 81 | 0:80/1 1:81/1 2:62/4r 3:63/3 4:64/3 5:65/3 "
          "6:66/3 7:67/3 8:68/3 9:69/3 10:70/3 11:71/3 12:72/3 13:73/3 14:74/3 15:75/3" },

        // ---- unison and repeated keys
        { "unison 3 starts three copies; the note-off releases all three", false, true, false, 0.f,
          { unison(3), on(60), on(64), off(60) },
          "held 64 | 0:60/4r 1:60#1/4r 2:60#2/4r 3:64/1 4:64#1/1 5:64#2/1" },
        { "a key pressed twice releases its first press first", false, true, false, 0.f,
          { on(60), on(60), off(60) },
          "held 60 | 0:60/4r 1:60/1" },
        { "a key pressed twice is released by its second note-off", false, true, false, 0.f,
          { on(60), on(60), off(60), off(60) },
          "held | 0:60/4r 1:60/4r" },
        { "a note-off for a key that is not held changes nothing", false, true, false, 0.f,
          { on(60), off(61) },
          "held 60 | 0:60/1" },

        // ---- mono and legato
        { "mono legato: a second key does not retrigger", true, true, false, 0.f,
          { on(60), wait(twoSeconds), on(64) },
          "held 60 64 | 0:64/3" },
        { "mono legato: releasing it returns to the held key without retrigger", true, true, false, 0.f,
          { on(60), wait(twoSeconds), on(64), off(64) },
          "held 60 | 0:60/3" },
        { "mono legato: releasing the last key releases the voice", true, true, false, 0.f,
          { on(60), wait(twoSeconds), on(64), off(64), off(60) },
          "held | 0:60/4r" },
        { "mono without legato retriggers every note-on", true, false, false, 0.f,
          { on(60), wait(twoSeconds), on(64) },
          "held 60 64 | 0:64/1" },
        { "mono without legato returns to a held key without retrigger", true, false, false, 0.f,
          { on(60), wait(twoSeconds), on(64), wait(twoSeconds), off(64) },
          "held 60 | 0:60/3" },
        { "mono: releasing an earlier key restarts on the last held one", true, true, false, 0.f,
          { on(60), on(64), wait(twoSeconds), off(60) },
          "held 64 | 0:64/3" },
        { "mono unison plays every copy on the first voices", true, true, false, 0.f,
          { unison(2), on(60) },
          "held 60 | 0:60/1 1:60/1" },
        { "switching to mono releases voices beyond the copies at the next note-off", false, true, false, 0.f,
          { on(60), on(64), mono(true), on(67), off(60) },
          "held 64 67 | 0:67/1 1:64/4r" },
        { "release-all releases every voice and forgets the keys", false, true, false, 0.f,
          { on(60), on(64), allOff(), off(60) },
          "held | 0:60/4r 1:64/4r" },

        // ---- poly glide
        { "poly glide needs a glide time", false, true, true, 0.f,
          { on(60), wait(ms100), off(60), wait(ms100), on(64) },
          "held 64 | 0:60/4r 1:64/1" },
        { "a chord played after a released chord glides from it by rank", false, true, true, 0.2f,
          { on(60), on(64), on(67), wait(ms100), off(60), off(64), off(67), wait(ms100), on(62), on(65), on(69) },
          "held 62 65 69 | 0:60/4r 1:64/4r 2:67/4r 3:62@60/1 4:65@64/1 5:69@67/1" },
        { "a chord arriving key by key inside the window is re-mapped by rank", false, true, true, 0.2f,
          { on(60), on(64), on(67), wait(ms100), off(60), off(64), off(67), wait(ms100), on(62), wait(ms20),
            on(65), wait(ms20), on(69) },
          "held 62 65 69 | 0:60/4r 1:64/4r 2:67/4r 3:62@60/2 4:65@64/2 5:69@67/1" },
        { "after two silent seconds a new chord starts without glide", false, true, true, 0.2f,
          { on(60), on(64), on(67), wait(ms100), off(60), off(64), off(67), wait(twoSeconds + ms100), on(62),
            on(65), on(69) },
          "held 62 65 69 | 0:62/1 1:65/1 2:69/1" },
        { "a single note does not glide from a key still held", false, true, true, 0.2f,
          { on(60), wait(ms100), on(64) },
          "held 60 64 | 0:60/2 1:64/1" },
        { "a single note glides from a released note", false, true, true, 0.2f,
          { on(60), wait(ms100), off(60), wait(ms20), on(64) },
          "held 64 | 0:60/4r 1:64@60/1" },
        { "a source 24 semitones away still glides", false, true, true, 0.2f,
          { on(60), wait(ms100), off(60), wait(ms20), on(84) },
          "held 84 | 0:60/4r 1:84@60/1" },
        { "a source further than 24 semitones does not", false, true, true, 0.2f,
          { on(60), wait(ms100), off(60), wait(ms20), on(85) },
          "held 85 | 0:60/4r 1:85/1" },
        { "keys 20 ms apart form one group; a key 60 ms after the first opens the next", false, true, true, 0.2f,
          { on(60), wait(ms20), on(64), wait(ms20), on(67), wait(ms20), on(72) },
          "held 60 64 67 72 | 0:60/2 1:64/2 2:67/2 3:72/1" },
        { "the next group glides from the previous one once its keys are released", false, true, true, 0.2f,
          { on(60), wait(ms20), on(64), wait(ms20), on(67), wait(ms20), off(60), off(64), off(67), on(72) },
          "held 72 | 0:60/4r 1:64/4r 2:67/4r 3:72@67/1" },
        { "unison copies of a gliding note share its start pitch", false, true, true, 0.2f,
          { on(60), wait(ms100), off(60), wait(ms20), unison(2), on(64) },
          "held 64 | 0:60/4r 1:64@60/1 2:64#1@60/1" },
    };

    for (const Case& c : cases)
    {
        // A new synth per row, because the expected voice indices assume that all voices start
        // idle and no key is held.
        kyv::Synth synth(rate);
        synth.patch.mono = c.mono;
        synth.patch.legato = c.legato;
        synth.patch.pglide = c.pglide;
        synth.patch.glide = c.glide;
        synth.patch.ad = 0.05f; // reach the sustain stage well within the waits
        run(synth, c.steps);
        EXPECT_EQ(describe(synth), c.expected) << c.name;
    }
}

// The counter advances once per key press, not per voice: two presses at unison 3 fill six voices
// but leave it at 2. Voices 0 to 2 carry number 1, voices 3 to 5 number 2 and the second press's
// velocity.
TEST(NoteAllocation, NoteOnsAreNumberedAndCopiesShareTheirNumber)
{
    kyv::Synth synth(rate);
    synth.patch.unison = 3;
    synth.noteOn(60, 1.f);
    synth.noteOn(62, 0.5f);
    EXPECT_EQ(synth.noteCounter, 2u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(synth.voices[i].order, 1u);
        EXPECT_EQ(synth.voices[i + 3].order, 2u);
        EXPECT_EQ(synth.voices[i + 3].velocity, 0.5f);
    }
}

// Pins what happens when the order numbers pass 32 bits. Voice 15 holds the newest note but number
// 0, so an unsigned comparison picks it. A signed one would read 0xFFFFFFF1 as -15 and pick voice
// 0 instead, which the last check would catch.
TEST(NoteAllocation, StealingComparesOrdersUnsignedAcrossTheCounterWrap)
{
    kyv::Synth synth(rate);
    // Set by hand just below the limit, so that 16 presses are enough to cross it.
    synth.noteCounter = 0xFFFFFFF0u;
    // One voice per key, so 16 presses fill all voices and each gets its own number.
    synth.patch.unison = 1;
    for (int k = 0; k < 16; ++k)
        synth.noteOn(60 + k, 1.f);
    // Orders run 0xFFFFFFF1 .. 0xFFFFFFFF, then 0: the voice numbered 0 is the lowest.
    ASSERT_EQ(synth.voices[15].order, 0u);
    synth.noteOn(90, 1.f);
    EXPECT_EQ(synth.voices[15].note, 90);
}

// Leaves stale values in an idle voice, starts a note on it and checks which fields are reset and
// which survive.
TEST(NoteAllocation, VoiceStartFromIdleClearsTheFilterAndDrawsPhases)
{
    kyv::Synth synth(rate);
    // The first key takes the first idle voice, so this reference still names the voice under test
    // after noteOn.
    kyv::Voice& v = synth.voices[0];
    v.ladder = { 1.f, 1.f, 1.f, 1.f };
    v.svf1 = v.svf2 = v.lastOut = v.lastOsc2 = 1.f;
    v.hpIn = v.hpOut = 0.25f;
    v.cutoffOct = 9.f;
    v.firstBlock = false;
    // Copied before the note: drawing random phases advances the generator, so an unchanged value
    // would mean nothing was drawn.
    const uint32_t seed = v.rng;
    synth.noteOn(60, 1.f);

    EXPECT_EQ(v.ladder, (std::array<float, 4> {}));
    EXPECT_EQ(v.svf1, 0.f);
    EXPECT_EQ(v.lastOut, 0.f);
    EXPECT_EQ(v.lastOsc2, 0.f);
    EXPECT_EQ(v.cutoffOct, -1.f);
    EXPECT_TRUE(v.firstBlock);
    EXPECT_EQ(v.hpIn, 0.25f); // the mixer high-pass keeps its memories
    // Without key sync the sub oscillator shares the phase drawn for osc1.
    EXPECT_EQ(v.subOsc.phase, v.osc1.phase);
    EXPECT_NE(v.rng, seed);
    // The drawn values are arbitrary, so only their range is checked: 0 is allowed, 1 is not.
    for (float phase : { v.osc1.phase, v.osc2.phase, v.wt1.phase, v.wt2.phase })
    {
        EXPECT_GE(phase, 0.f);
        EXPECT_LT(phase, 1.f);
    }
}

// With key sync the start phase depends on the shape: 0 and 0.4 start at 0.25, while 1 and above
// start at 0.5. A triangle, 1 - 4 * |phase - 0.5|, is 0 at 0.25; a saw running from -1 to 1 is 0
// at 0.5.
TEST(NoteAllocation, KeySyncStartsTheOscillatorsOnFixedPhases)
{
    struct Case
    {
        float o1shape, o2shape;
        float osc1Phase, osc2Phase;
    };
    const Case cases[] = {
        { 0.f, 1.f, 0.25f, 0.5f }, // a triangle starts at its zero crossing
        { 1.f, 0.4f, 0.5f, 0.25f },
        { 2.5f, 3.f, 0.5f, 0.5f },
    };
    for (const Case& c : cases)
    {
        kyv::Synth synth(rate);
        synth.patch.keysync = true;
        synth.patch.o1shape = c.o1shape;
        synth.patch.o2shape = c.o2shape;
        // Non-zero beforehand, so the checks for 0 prove a reset and not just a default.
        synth.voices[0].fm1Phase = 0.3f;
        synth.voices[0].wt2.phase = 0.7f;
        synth.noteOn(60, 1.f);
        const kyv::Voice& v = synth.voices[0];
        EXPECT_EQ(v.osc1.phase, c.osc1Phase);
        EXPECT_EQ(v.osc2.phase, c.osc2Phase);
        // The sub starts at 0.5 even in the row where osc1 starts at 0.25, unlike the shared phase
        // without key sync.
        EXPECT_EQ(v.subOsc.phase, 0.5f);
        EXPECT_EQ(v.fm1Phase, 0.f);
        EXPECT_EQ(v.wt2.phase, 0.f);
    }
}

} // namespace
