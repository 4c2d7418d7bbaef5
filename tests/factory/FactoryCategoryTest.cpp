/*
 * Runs a table of counted claims over the bank: each row pairs a category with a yes-or-no
 * condition and the number of sounds that should meet it. The FACT macro turns a condition into a
 * function and keeps its text for the failure message. The one test walks the rows, builds the
 * patch of each sound in the row's category and counts the hits. Conditions can read the patch as
 * p or the bank record as r, because the arpeggiator settings are in the record and the voicing is
 * in the patch. Rows may overlap, so changing one sound can alter several counts.
 */
#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// A second, independent look at the lists: each category's description says how many of its
// sounds use a voicing, an effect or a setting. Counting the same facts over the patches the
// bank returns catches a line dropped, doubled or misread in any of the hundreds of sounds.
namespace
{

// Stored codes, spelled out here rather than taken from the list compiler.
namespace code
{
// The rows use a bare 0 for the remaining mode. In MOTION the three split the category: 27 sounds
// with o1mode 0, 13 with fm and 10 with wavetable make 50.
constexpr int fm = 2, wavetable = 3;                                       // o1mode, o2mode
// These four cover a whole category in places: SYNTH has 18 svfLp, 13 ladder, 10 jupiter and 9
// juno, 50 in all. One FX row tests for code 5 directly.
constexpr int ladder = 0, jupiter = 1, juno = 2, svfLp = 3;                // ftype
constexpr int sine = 0, sampleHold = 4;                                    // lfo waves
// 0 stands for no chorus, so "p.chorus != 0" counts the three settings together. ORGAN shows the
// split: 18 both, 6 of I, 1 of II and 26 without make 51.
constexpr int chorusI = 1, chorusII = 2, chorusBoth = 3;                   // chorus
// For SYNTH the wheel rows add up to the whole category: 23 wave, 14 filter, 11 wobble and 2 growl
// make 50.
constexpr int filter = 1, wobble = 2, wave = 3, growl = 4, tremolo = 5;    // wheeldst
// The ARP rows use codes 0 to 5, and their counts 20, 7, 9, 6, 6 and 5 make 53. In MOTION, chord,
// bassChord and broken account for 10 + 11 + 9 = 30 of the 34 arpeggiated sounds.
constexpr int up = 0, down = 1, upDown = 2, downUp = 3, random = 4, asPlayed = 5, chord = 6, bassChord = 7,
              broken = 8;                                                  // arpeggiator modes
// These are codes for arpRate and not durations. The dlysec rows are in seconds: at the shared ARP
// tempo of 120 a beat lasts 0.5 s, so 0.375 is three quarters of a beat.
constexpr int div16T = 1, div16 = 2, div8T = 4, div8 = 5, div8D = 6;      // tempo divisions
// Both are 1 without a clash, because one is compared with a slot's src and the other with its
// dst.
constexpr int lfo1 = 1, pitch = 1;                                      // matrix source, destination
} // namespace code

// True when any matrix slot routes `src` to `dst` by `amount`.
bool routes(const kyv::Patch& p, int src, int dst, float amount)
{
    // Source, destination and amount must all match in the same slot. The amount is compared
    // exactly, so a row has to give the same float value as the sound does, such as 0.003f.
    for (const kyv::ModSlot& m : p.mods)
        if (m.src == src && m.dst == dst && m.amt == amount)
            return true;
    // The result is a plain yes or no, so a sound with two matching slots still counts once.
    return false;
}

using Test = bool (*)(const kyv::Patch&, const orx::FactoryPreset&);

// One claim about a category. A count of 0 is a claim too: it says that no sound there meets the
// condition, as with r.arpOn in KEYS.
struct Fact
{
    // Compared as text with the record's category. The spelling must match exactly, since a
    // category that no record has would count 0.
    const char* category;
    // Printed only when the count is wrong, so that the message shows which condition failed.
    const char* what;
    // A plain function pointer, which a lambda converts to only if it captures nothing. A
    // condition can therefore use p, r and names at namespace scope, but no local variables.
    Test test;
    int count;
};

// Builds a Fact from an expression: #expr keeps the source text, and the lambda evaluates the same
// expression, so message and check cannot drift apart. The casts to void silence unused-parameter
// warnings in rows that read only p or only r. Commas are fine inside parentheses, as in the
// routes(...) row, but a bare comma in expr would split the macro's arguments. The count is the
// second argument here yet the last field of Fact.
#define FACT(category, count, expr)                                                                \
    Fact { category, #expr, [](const kyv::Patch& p, const orx::FactoryPreset& r) {                 \
        (void)p;                                                                                   \
        (void)r;                                                                                   \
        return static_cast<bool>(expr);                                                            \
    }, count }

// clang-format off
const Fact facts[] = {
    FACT("KEYS", 52, p.revmix > 0.f),
    FACT("KEYS", 40, p.wheeldst == code::tremolo),
    FACT("KEYS", 16, p.lfo1filt != 0.f && p.lfo1wave == code::sine),
    FACT("KEYS", 22, p.chorus != 0),
    FACT("KEYS", 19, p.dlymix > 0.f),
    FACT("KEYS", 3, p.supersaw && p.o1mode == 0),
    FACT("KEYS", 21, p.o1mode == code::fm && p.o2mode == code::fm),
    FACT("KEYS", 10, p.o1mode == code::fm && p.o2mode == code::fm && p.o2lvl == 0.f && p.mods[2].dst == 17),
    FACT("KEYS", 1, p.o1mode == code::wavetable && p.wt1table == 1),
    FACT("KEYS", 52, p.drift >= 0.01f && p.drift <= 0.05f),
    FACT("KEYS", 0, r.arpOn),

    FACT("ORGAN", 51, p.as == 1.f && p.res == 0.f && p.envamt == 0.f && p.drift == 0.01f && p.revmix > 0.f),
    FACT("ORGAN", 50, p.keytrack == 0.f),
    FACT("ORGAN", 18, p.chorus == code::chorusBoth),
    FACT("ORGAN", 6, p.chorus == code::chorusI),
    FACT("ORGAN", 1, p.chorus == code::chorusII),
    FACT("ORGAN", 26, p.chorus == 0),
    FACT("ORGAN", 13, p.o1mode == code::wavetable && p.o2mode == code::wavetable && p.wt1table == 1 && p.wt2table == 6),
    FACT("ORGAN", 10, p.o1mode == code::fm && p.o2mode == code::fm && p.keysync),
    FACT("ORGAN", 6, p.ftype == code::juno),
    FACT("ORGAN", 12, p.o1mode == code::wavetable && p.o2mode == 0 && p.wt1table == 6),
    FACT("ORGAN", 7, p.wheeldst == code::growl),
    FACT("ORGAN", 24, p.lfo1wave == code::sine),
    FACT("ORGAN", 18, routes(p, code::lfo1, code::pitch, 0.003f)),
    FACT("ORGAN", 1, p.o2semi != std::round(p.o2semi)),

    FACT("BELLS", 52, p.as == 0.f && p.ftype == code::svfLp && p.fa == 0.001f && p.revmix > 0.f),
    FACT("BELLS", 50, p.keysync),
    FACT("BELLS", 30, p.dlymix > 0.f),
    FACT("BELLS", 21, p.dlymix > 0.f && (p.dlysec == 0.28125f || p.dlysec == 0.5625f || p.dlysec == 0.75f)),
    FACT("BELLS", 3, p.chorus == code::chorusI),
    FACT("BELLS", 4, p.chorus == code::chorusII),
    FACT("BELLS", 4, p.chorus == code::chorusBoth),
    FACT("BELLS", 16, p.motdepth > 0.f),
    FACT("BELLS", 14, p.warmth != 0.f),
    FACT("BELLS", 23, p.wheeldst == code::wave),
    FACT("BELLS", 7, p.o2semi != std::round(p.o2semi)),
    FACT("BELLS", 7, p.ring > 0.f),
    FACT("BELLS", 43, p.o1mode == code::fm),
    FACT("BELLS", 15, p.o2mode == code::fm),
    FACT("BELLS", 1, p.drift != 0.f),

    FACT("ARP", 53, r.arpOn && r.arpSwing == 0.f && p.dlymix > 0.f && p.revmix > 0.f),
    FACT("ARP", 20, r.arpMode == code::up),
    FACT("ARP", 9, r.arpMode == code::upDown),
    FACT("ARP", 7, r.arpMode == code::down),
    FACT("ARP", 6, r.arpMode == code::random),
    FACT("ARP", 6, r.arpMode == code::downUp),
    FACT("ARP", 5, r.arpMode == code::asPlayed),
    FACT("ARP", 16, r.arpOct == 1),
    FACT("ARP", 24, r.arpOct == 2),
    FACT("ARP", 13, r.arpOct == 3),
    FACT("ARP", 16, r.arpRate == code::div8),
    FACT("ARP", 16, r.arpRate == code::div16),
    FACT("ARP", 14, r.arpRate == code::div16T),
    FACT("ARP", 7, r.arpRate == code::div8T),
    FACT("ARP", 50, p.wheeldst == code::filter),
    FACT("ARP", 21, p.motdepth > 0.f),
    FACT("ARP", 14, p.chorus != 0),
    FACT("ARP", 4, p.supersaw),
    FACT("ARP", 9, p.mono && !p.legato),
    FACT("ARP", 6, p.sync),
    FACT("ARP", 20, p.dlysec == 0.1875f),
    FACT("ARP", 11, p.dlysec == 0.25f),
    FACT("ARP", 21, p.dlysec == 0.375f),

    FACT("FX", 51, p.as == 1.f && p.revmix > 0.f && p.wind == 0.f && p.rvsmix == 0.f && !p.mono && p.glide == 0.f),
    FACT("FX", 0, p.lfo1sync != 0 || p.lfo2sync != 0),
    FACT("FX", 27, p.motdepth > 0.f),
    FACT("FX", 4, p.chorus == code::chorusI),
    FACT("FX", 3, p.chorus == code::chorusII),
    FACT("FX", 3, p.chorus == code::chorusBoth),
    FACT("FX", 17, p.dlymix > 0.f),
    FACT("FX", 19, p.wheeldst == code::filter),
    FACT("FX", 16, p.wheeldst == code::wave),
    FACT("FX", 15, p.wheeldst == code::wobble),
    FACT("FX", 15, p.o1mode == code::fm && p.o2mode == code::fm),
    FACT("FX", 3, p.o1mode == code::wavetable && p.o2mode == code::wavetable),
    FACT("FX", 9, p.feedback > 0.f),
    FACT("FX", 11, p.lfo1wave == code::sampleHold),
    FACT("FX", 1, p.ftype == 5),

    FACT("SYNTH", 50, p.revmix > 0.f && p.drift > 0.f),
    FACT("SYNTH", 23, p.wheeldst == code::wave),
    FACT("SYNTH", 14, p.wheeldst == code::filter),
    FACT("SYNTH", 11, p.wheeldst == code::wobble),
    FACT("SYNTH", 2, p.wheeldst == code::growl),
    FACT("SYNTH", 15, p.chorus == code::chorusI),
    FACT("SYNTH", 13, p.chorus == code::chorusII),
    FACT("SYNTH", 6, p.chorus == code::chorusBoth),
    FACT("SYNTH", 19, p.motdepth > 0.f),
    FACT("SYNTH", 15, p.dlymix > 0.f),
    FACT("SYNTH", 18, p.ftype == code::svfLp),
    FACT("SYNTH", 13, p.ftype == code::ladder),
    FACT("SYNTH", 10, p.ftype == code::jupiter),
    FACT("SYNTH", 9, p.ftype == code::juno),
    FACT("SYNTH", 0, p.lfo1filt != 0.f || p.vibdepth != 0.f || p.wind != 0.f || p.rvsmix != 0.f || r.arpOn),
    FACT("SYNTH", 3, p.supersaw),
    FACT("SYNTH", 5, p.sync),
    FACT("SYNTH", 15, p.o2mode == code::fm),

    FACT("MOTION", 34, r.arpOn),
    FACT("MOTION", 10, r.arpOn && r.arpMode == code::chord),
    FACT("MOTION", 11, r.arpOn && r.arpMode == code::bassChord),
    FACT("MOTION", 9, r.arpOn && r.arpMode == code::broken),
    FACT("MOTION", 3, r.arpOn && r.arpMode == code::downUp),
    FACT("MOTION", 1, r.arpOn && r.arpMode == code::upDown),
    FACT("MOTION", 19, r.arpOn && r.arpRate == code::div16),
    FACT("MOTION", 7, r.arpOn && r.arpRate == code::div16T),
    FACT("MOTION", 7, r.arpOn && r.arpRate == code::div8),
    FACT("MOTION", 1, r.arpOn && r.arpRate == code::div8D),
    FACT("MOTION", 19, r.arpOn && r.arpSwing == 0.f),
    FACT("MOTION", 4, r.arpSwing == 0.25f),
    FACT("MOTION", 1, r.arpSwing == 0.3f),
    FACT("MOTION", 10, r.arpSwing == 0.4f),
    FACT("MOTION", 27, p.o1mode == 0),
    FACT("MOTION", 4, p.o1mode == 0 && p.supersaw),
    FACT("MOTION", 13, p.o1mode == code::fm),
    FACT("MOTION", 10, p.o1mode == code::wavetable),
    FACT("MOTION", 50, p.o2mode == 0 && p.fa == 0.001f && p.lfo2rate == 1.f && p.revmix > 0.f),
    FACT("MOTION", 28, p.lfo2sync != 0),
    FACT("MOTION", 40, p.aa == 0.002f),

    FACT("ATMOS", 50, p.fr == 2.f && p.revmix > 0.f && p.air > 0.f && p.drift > 0.f),
    FACT("ATMOS", 19, p.wheeldst == code::wobble),
    FACT("ATMOS", 18, p.wheeldst == code::filter),
    FACT("ATMOS", 13, p.wheeldst == code::wave),
    FACT("ATMOS", 45, p.fd == 2.f && p.ad == 1.f && p.as == 1.f),
    FACT("ATMOS", 31, p.wind > 0.f),
    FACT("ATMOS", 16, p.chorus == code::chorusI),
    FACT("ATMOS", 9, p.chorus == code::chorusII),
    FACT("ATMOS", 6, p.chorus == code::chorusBoth),
    FACT("ATMOS", 25, p.rvsmix > 0.f),
    FACT("ATMOS", 24, p.dlymix > 0.f),
    FACT("ATMOS", 14, p.motdepth > 0.f),
    FACT("ATMOS", 25, p.ftype == code::jupiter),
    FACT("ATMOS", 20, p.ftype == code::svfLp),
    FACT("ATMOS", 4, p.ftype == code::juno),
    FACT("ATMOS", 1, p.ftype == code::ladder),
    FACT("ATMOS", 4, p.supersaw),
    FACT("ATMOS", 19, p.dlysec == 0.5f),
};
// clang-format on

#undef FACT

TEST(FactoryCategory, CountsMatchWhatEachCategorySaysOfItsSounds)
{
    // Each row scans the bank afresh and keeps nothing from the row before, so rows can be added,
    // removed or reordered freely.
    for (const Fact& f : facts)
    {
        int count = 0;
        // The category check comes first so that && skips make() for sounds of other categories.
        // The temporary patch lives until the condition has been evaluated.
        for (const orx::FactoryPreset& record : orx::factoryBank())
            if (std::string(record.category) == f.category && f.test(record.make(), record))
                ++count;
        // Not fatal, so one run reports all the rows that a changed sound has upset. If an ARP
        // sound went from two octaves to three, for example, the rows for 24 and 13 would both
        // fail, with 23 and 14.
        EXPECT_EQ(count, f.count) << f.category << ": " << f.what;
    }
}

} // namespace
