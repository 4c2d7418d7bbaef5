/*
 * Compares selected bank sounds field by field with patches written out by hand. Each table row
 * names a bank position and carries a small function that sets the listed fields on a patch. The
 * test starts from a default kyv::Patch, applies that function, and compares the result with what
 * the record's make() returns. A field that a row leaves out is thus still checked, against its
 * default. Tempo, category and arpeggiator settings belong to the bank record and not to the
 * patch, so the other factory tests cover them.
 */
#include "factory/FactoryBank.h"
#include "tests/factory/PatchCompare.h"

#include <gtest/gtest.h>

// Each factory sound returns exactly the patch its list line gives: the listed fields with the
// listed values, every other field at its default. The table spans all categories and covers
// what is easy to get wrong: the legacy supersaw flag with o1mode left at ANALOG (29, 61, 299,
// 548), oscillator 2 FM and WAVETABLE stored as the engine codes 2 and 3 (115, 122, 128, 275),
// filter and LFO choices written with either name set (61 "SVF LP" and 275 "LP", 112 "SINE" and
// 322 "SIN"), explicit zeros (275), a value below its parameter's range (254 drive -0.006),
// fractional semitones (112, 160, 372, 379, 413), negative matrix amounts (128, 322, 391),
// delay times in seconds (61, 112, 413, 430, 483), wave tables by name (4, 115, 304, 338),
// switches turned off (3, 440), tempo-synced LFOs, wind and reverse echo (589, 629, 634, 644,
// 683) and three matrix slots in use (275).
namespace
{

// Ties a bank position to the patch expected there. The function receives a default patch and only
// overlays it, so a row must name each field in which the sound departs from the defaults.
struct SoundCase
{
    // Counts from 0 across the whole bank, not within a category: 61 is the first LEAD sound
    // because BASS fills 0 to 60. Adding a sound in front moves this number for the rows behind
    // it.
    int index;
    // Guards the index: if the bank shifts, the name check fails and explains the many field
    // differences that follow.
    const char* name;
    void (*listed)(kyv::Patch&); // sets the fields the sound's line lists
};

// clang-format off
const SoundCase soundCases[] = {
    { 0, "808 Glide Sub", [](kyv::Patch& p) {
        // The first sound of the bank. Values such as o2lvl = 0 are written out because a field
        // that is not named is expected at its default.
        p.o1shape = 0.f; p.o1oct = -1.f; p.o2lvl = 0.f; p.sub = 0.25f; p.keysync = true; p.penv = 7.f;
        p.penvt = 0.035f; p.poles = 2; p.cutoff = 260.f; p.res = 0.f; p.drive = 0.9f; p.envamt = 1.2f;
        p.fa = 0.001f; p.fd = 0.15f; p.fs = 0.2f; p.aa = 0.002f; p.ad = 1.6f; p.as = 0.15f; p.ar = 0.18f;
        p.veltoa = 0.2f; p.glide = 0.07f; p.mono = true; p.mdrive = 0.55f; p.volume = 1.f;
    } },
    { 3, "FM Slap Bass", [](kyv::Patch& p) {
        p.o2lvl = 0.f; p.sub = 0.45f; p.o1mode = 2; p.fm1ratio = 1.f; p.fm1index = 0.8f; p.fm1fb = 0.4f;
        p.keysync = true; p.ftype = 2; p.cutoff = 2500.f; p.res = 0.1f; p.drive = 0.4f; p.envamt = 1.f;
        p.fa = 0.001f; p.fd = 0.16f; p.fs = 0.f; p.aa = 0.001f; p.ad = 0.5f; p.as = 0.6f; p.ar = 0.08f;
        // A slot is written as source, destination, amount; the KEYS row in
        // FactoryCategoryTest.cpp that tests mods[2].dst against 17 matches this order.
        p.mono = true; p.legato = false; p.mdrive = 0.2f; p.volume = 0.6541f; p.mods[0] = { 3, 7, 0.45f };
        p.mods[1] = { 5, 7, 0.2f };
    } },
    { 4, "Grit Bass", [](kyv::Patch& p) {
        p.o1oct = -1.f; p.o2lvl = 0.f; p.sub = 0.5f; p.o1mode = 3; p.wt1table = 7; p.wt1pos = 0.2f;
        p.cutoff = 600.f; p.res = 0.3f; p.drive = 0.7f; p.envamt = 1.2f; p.fa = 0.001f; p.fd = 0.3f;
        p.fs = 0.5f; p.aa = 0.002f; p.as = 1.f; p.ar = 0.1f; p.lfo1rate = 0.85714287f; p.glide = 0.03f;
        // Both slots take source 1, which is lfo1 in FactoryCategoryTest.cpp, and send it to two
        // destinations by different amounts. Swapping the slots would make the comparison fail if
        // it goes slot by slot, so keep them in the listed order.
        p.mono = true; p.mdrive = 0.45f; p.volume = 1.f; p.mods[0] = { 1, 8, 0.4f };
        p.mods[1] = { 1, 9, 0.25f };
    } },
    { 29, "Raw Floor", [](kyv::Patch& p) {
        // supersaw is a flag of its own, so o1mode is not named here; ssdet and ssmix go with the
        // flag.
        p.o2shape = 0.f; p.o2oct = 1.f; p.o2fine = 0.f; p.o2lvl = 0.626f; p.supersaw = true; p.ssdet = 0.334f;
        p.ssmix = 0.506f; p.cutoff = 2167.f; p.res = 0.258f; p.drive = 0.481f; p.keytrack = 0.314f;
        p.envamt = 1.211f; p.fa = 0.002f; p.fd = 0.363f; p.fs = 0.363f; p.aa = 0.004f; p.as = 1.f;
        p.ar = 0.14f; p.glide = 0.005f; p.mono = true; p.drift = 0.035f; p.mdrive = 0.286f; p.volume = 0.5252f;
        p.wheeldst = 1; p.wheelamt = 0.712f;
    } },
    { 61, "Hyper Supersaw", [](kyv::Patch& p) {
        p.o2oct = -1.f; p.o2fine = 0.f; p.o2lvl = 0.35f; p.supersaw = true; p.ssdet = 0.6f; p.ssmix = 0.85f;
        p.ftype = 3; p.cutoff = 2200.f; p.res = 0.15f; p.envamt = 1.4f; p.fa = 0.001f; p.fs = 0.35f;
        p.fr = 0.25f; p.aa = 0.002f; p.ad = 0.5f; p.as = 0.7f; p.drift = 0.02f; p.dlymix = 0.25f;
        // Three quarters of a beat at this sound's own tempo of 136: 60 / 136 x 0.75 = 0.33088 s.
        // A change of tempo in the bank does not alter the number expected here.
        p.dlysec = 0.33088237f; p.dlyfb = 0.4f; p.revmix = 0.3f; p.volume = 0.9628f;
    } },
    { 112, "Royal Arrow", [](kyv::Patch& p) {
        // The second oscillator sits at 7.02 semitones, not 7, so a reader that rounded to whole
        // steps would fail on this sound.
        p.o1shape = 0.985f; p.o2shape = 0.679f; p.o2oct = 1.f; p.o2semi = 7.02f; p.o2fine = 0.f;
        p.o2lvl = 0.654f; p.ring = 0.474f; p.cutoff = 4012.6f; p.res = 0.121f; p.drive = 0.427f;
        p.envamt = 0.894f; p.fs = 0.6f; p.aa = 0.009f; p.as = 0.882f; p.ar = 0.167f; p.vibrate = 5.695f;
        p.vibdepth = 0.281f; p.vibdelay = 0.407f; p.lfo1filt = 0.767f; p.lfo1rate = 3.905f; p.lfo1wave = 0;
        p.glide = 0.036f; p.mono = true; p.unison = 3; p.unidet = 0.102f; p.drift = 0.027f; p.chorus = 3;
        // LEAD shares a tempo of 110, and 60 / 110 x 0.75 gives this 0.40909 s.
        p.dlymix = 0.298f; p.dlysec = 0.40909094f; p.dlyfb = 0.386f; p.revmix = 0.191f; p.unispread = 0.544f;
        p.volume = 0.5328f; p.wheelamt = 0.938f;
    } },
    { 115, "Dark Motion Pad", [](kyv::Patch& p) {
        // Both oscillators use wave tables, but only wt1table is named; wt2table is expected at
        // its default while wt2pos is set.
        p.o2oct = -1.f; p.o2lvl = 0.6f; p.o1mode = 3; p.o2mode = 3; p.wt1table = 1; p.wt1pos = 0.35f;
        p.wt2pos = 0.7f; p.ftype = 1; p.cutoff = 650.f; p.res = 0.3f; p.envamt = 0.5f; p.fa = 2.f; p.fs = 0.8f;
        p.aa = 1.5f; p.as = 1.f; p.ar = 3.f; p.lfo1filt = 0.8f; p.lfo1rate = 0.11f; p.lfo1wave = 0;
        p.lfo2rate = 0.07f; p.chorus = 2; p.revmix = 0.45f; p.revsize = 0.95f; p.motrate = 0.06f;
        p.motdepth = 0.35f; p.warmth = 1.5f; p.volume = 0.6544f; p.mods[0] = { 2, 8, 0.3f };
    } },
    { 122, "Amber Pad", [](kyv::Patch& p) {
        // Each oscillator has its own ratio and index, here 4 with 1.348 and 2 with 0.469, so
        // values that land on the wrong oscillator show up. Feedback is listed for the first one
        // only.
        p.o2fine = 0.1f; p.o2lvl = 0.597f; p.o1mode = 2; p.o2mode = 2; p.fm1ratio = 4.f; p.fm1index = 1.348f;
        p.fm1fb = 0.173f; p.fm2ratio = 2.f; p.fm2index = 0.469f; p.ftype = 3; p.cutoff = 6611.8f;
        p.res = 0.05f; p.keytrack = 0.428f; p.envamt = 0.3f; p.fa = 1.207f; p.fd = 1.644f; p.fs = 0.705f;
        p.fr = 2.313f; p.aa = 0.3303f; p.ad = 1.f; p.as = 1.f; p.ar = 2.211f; p.lfo2rate = 0.129f;
        p.drift = 0.069f; p.revmix = 0.406f; p.revsize = 0.884f; p.warmth = 1.74f; p.air = 2.31f;
        p.volume = 0.243f; p.wheeldst = 3; p.wheelamt = 0.844f; p.mods[0] = { 2, 7, 0.158f };
    } },
    { 128, "Holy Tides", [](kyv::Patch& p) {
        // Only the second oscillator reads a wave table here; o1mode is left out and has to stay
        // at its default.
        p.o1shape = 2.56f; p.o2lvl = 0.573f; p.o2mode = 3; p.wt2table = 3; p.wt2pos = 0.307f; p.ftype = 3;
        p.cutoff = 3869.477f; p.res = 0.206f; p.keytrack = 0.439f; p.envamt = 0.5f; p.fa = 1.95f; p.fd = 1.48f;
        p.fs = 0.771f; p.fr = 1.638f; p.aa = 1.9256f; p.ad = 1.f; p.as = 1.f; p.ar = 3.142f; p.lfo2rate = 2.f;
        p.drift = 0.049f; p.revmix = 0.32f; p.revsize = 0.869f; p.motrate = 0.187f; p.motdepth = 0.625f;
        // The minus sign is part of the expected amount, so a value stored without its sign would
        // not match.
        p.air = 3.943f; p.volume = 0.3464f; p.wheeldst = 2; p.wheelamt = 0.758f; p.mods[0] = { 2, 12, -0.27f };
    } },
    { 160, "Golden Sanctuary", [](kyv::Patch& p) {
        p.o1shape = 0.51f; p.o2shape = 0.581f; p.o2semi = 24.05f; p.o2fine = 0.f; p.o2lvl = 0.61f;
        p.ring = 0.279f; p.ftype = 1; p.cutoff = 2973.7f; p.res = 0.221f; p.keytrack = 0.302f; p.envamt = 0.6f;
        p.fa = 2.15f; p.fd = 2.083f; p.fs = 0.602f; p.fr = 1.948f; p.aa = 0.973f; p.ad = 1.f; p.as = 1.f;
        p.ar = 2.542f; p.lfo1filt = 0.765f; p.lfo1rate = 0.477f; p.lfo1wave = 0; p.drift = 0.041f;
        // The shared PAD tempo of 70 gives 60 / 70 x 0.75 = 0.642857 s.
        p.dlymix = 0.186f; p.dlysec = 0.64285713f; p.dlyfb = 0.45f; p.revmix = 0.388f; p.revsize = 0.884f;
        p.volume = 0.6554f; p.wheeldst = 1; p.wheelamt = 0.806f;
    } },
    { 171, "Ensemble 79", [](kyv::Patch& p) {
        // The first STRINGS sound. It names ftype and poles separately, so a change to one must
        // not be expected to set the other.
        p.o2fine = 0.13f; p.ftype = 2; p.poles = 2; p.cutoff = 3200.f; p.res = 0.05f; p.keytrack = 0.6f;
        p.envamt = 0.3f; p.hpf = 260.f; p.fa = 0.8f; p.fs = 1.f; p.aa = 0.55f; p.ad = 1.f; p.as = 1.f;
        p.ar = 1.3f; p.chorus = 3; p.revmix = 0.35f; p.revsize = 0.85f; p.volume = 0.4017f;
    } },
    { 174, "Silver Arcs", [](kyv::Patch& p) {
        // The supersaw is combined with o2lvl = 0, so the second oscillator's level is zero while
        // its other settings remain at their defaults.
        p.o2lvl = 0.f; p.supersaw = true; p.ssdet = 0.357f; p.ssmix = 0.626f; p.ftype = 3; p.cutoff = 2042.9f;
        p.res = 0.05f; p.keytrack = 0.661f; p.envamt = 0.4f; p.hpf = 141.19f; p.fa = 1.388f; p.fs = 0.827f;
        p.aa = 0.6885f; p.ad = 1.f; p.as = 1.f; p.ar = 0.993f; p.vibrate = 4.835f; p.vibdepth = 0.092f;
        p.vibdelay = 0.436f; p.drift = 0.064f; p.revmix = 0.269f; p.revsize = 0.862f; p.motrate = 0.1f;
        p.motdepth = 0.463f; p.volume = 0.5093f; p.wheelamt = 0.723f;
    } },
    { 246, "Golden Stab", [](kyv::Patch& p) {
        // The first oscillator runs FM and the second keeps its default mode, the reverse of a row
        // that sets both.
        p.o2fine = 0.1f; p.o2lvl = 0.5f; p.o1mode = 2; p.fm1ratio = 1.f; p.fm1index = 1.412f; p.fm1fb = 0.469f;
        p.ftype = 1; p.cutoff = 1169.3f; p.res = 0.1f; p.drive = 0.21f; p.keytrack = 0.569f; p.envamt = 2.136f;
        p.fa = 0.164f; p.fd = 0.857f; p.fs = 0.532f; p.aa = 0.073f; p.as = 0.868f; p.ar = 0.32f;
        p.vibdepth = 0.065f; p.drift = 0.052f; p.revmix = 0.203f; p.volume = 0.3569f; p.wheeldst = 3;
        p.wheelamt = 0.658f; p.mods[0] = { 3, 7, 0.373f };
    } },
    { 254, "Smooth Brass", [](kyv::Patch& p) {
        // The negative drive must arrive in the patch as written: had the bank raised it to 0,
        // this comparison would fail.
        p.drive = -0.006f; p.o2shape = 1.004f; p.o2fine = 0.072f; p.o2lvl = 0.6f; p.ftype = 1;
        p.cutoff = 235.5f; p.res = 0.12f; p.keytrack = 0.57f; p.envamt = 3.147f; p.fa = 0.589f; p.fd = 1.2f;
        p.fs = 0.524f; p.aa = 0.299f; p.as = 0.907f; p.ar = 0.234f; p.vibdepth = 0.059f; p.lfo1filt = 0.62f;
        p.lfo1rate = 4.889f; p.lfo1wave = 0; p.unison = 3; p.unidet = 0.073f; p.drift = 0.053f;
        p.dlymix = 0.3f; p.dlysec = 0.40909094f; p.dlyfb = 0.39f; p.revmix = 0.279f; p.warmth = 2.66f;
        p.air = 1.57f; p.unispread = 0.729f; p.volume = 0.36f; p.wheeldst = 1; p.wheelamt = 0.645f;
    } },
    { 275, "FM Tine EP", [](kyv::Patch& p) {
        // One of the ten KEYS sounds that FactoryCategoryTest.cpp counts with FM on both
        // oscillators, o2lvl at 0 and the third slot aimed at 17. The second oscillator's ratio
        // and index are expected even though its level is 0.
        p.o2fine = 0.f; p.o1lvl = 0.9f; p.o2lvl = 0.f; p.o1mode = 2; p.o2mode = 2; p.fm1ratio = 1.f;
        p.fm1index = 0.6f; p.fm2ratio = 14.f; p.fm2index = 0.3f; p.keysync = true; p.ftype = 3;
        p.cutoff = 9000.f; p.res = 0.f; p.drive = 0.f; p.keytrack = 0.3f; p.envamt = 0.f; p.fa = 0.001f;
        p.fd = 0.6f; p.fs = 0.f; p.aa = 0.001f; p.ad = 3.f; p.as = 0.f; p.ar = 0.45f; p.veltoa = 0.7f;
        p.mods[0] = { 3, 7, 0.25f }; p.mods[1] = { 5, 7, 0.12f }; p.mods[2] = { 3, 17, 0.35f };
        p.drift = 0.01f; p.chorus = 1; p.revmix = 0.2f; p.volume = 0.5195f;
    } },
    { 299, "Night Bars", [](kyv::Patch& p) {
        // One of the three KEYS sounds that the category test counts as supersaw with o1mode at 0.
        p.o2lvl = 0.f; p.supersaw = true; p.ssdet = 0.333f; p.ssmix = 0.75f; p.ftype = 3; p.cutoff = 1067.f;
        p.res = 0.15f; p.envamt = 1.454f; p.fa = 0.001f; p.fd = 0.469f; p.aa = 0.002f; p.ad = 1.f; p.as = 0.5f;
        p.ar = 0.4f; p.veltoa = 0.599f; p.drift = 0.035f; p.chorus = 3; p.revmix = 0.25f; p.volume = 0.6582f;
        p.wheelamt = 0.656f;
    } },
    { 304, "Golden Piano", [](kyv::Patch& p) {
        // The category test expects exactly one KEYS sound with o1mode at wavetable and wt1table
        // at 1, and this is that sound.
        p.o2shape = 0.f; p.o2lvl = 0.35f; p.o1mode = 3; p.wt1table = 1; p.wt1pos = 0.391f; p.ftype = 3;
        p.cutoff = 2014.1f; p.res = 0.15f; p.envamt = 1.335f; p.fa = 0.001f; p.fd = 0.778f; p.aa = 0.002f;
        p.ad = 1.5f; p.as = 0.5f; p.ar = 0.4f; p.veltoa = 0.702f; p.lfo1filt = 0.776f; p.lfo1rate = 5.373f;
        p.lfo1wave = 0; p.mods[0] = { 3, 8, 0.549f }; p.drift = 0.022f; p.chorus = 3; p.revmix = 0.103f;
        p.volume = 0.8453f; p.wheelamt = 0.787f;
    } },
    { 322, "Glass Keyboard", [](kyv::Patch& p) {
        p.o1shape = 0.f; p.o2shape = 0.f; p.o2semi = 12.f; p.o2lvl = 0.201f; p.keysync = true; p.ftype = 3;
        p.cutoff = 6000.f; p.envamt = 0.f; p.fa = 0.001f; p.fd = 0.4f; p.aa = 0.002f; p.ad = 2.612f;
        // A filter amount other than 0 together with wave 0, the sine, places this sound among the
        // 16 of the KEYS row that tests both.
        p.as = 0.f; p.ar = 0.6f; p.veltoa = 0.614f; p.lfo1filt = 0.66f; p.lfo1rate = 4.343f; p.lfo1wave = 0;
        p.lfo2rate = 4.152f; p.mods[0] = { 2, 12, -0.15f }; p.drift = 0.024f; p.chorus = 3; p.revmix = 0.256f;
        p.volume = 0.7111f; p.wheeldst = 5; p.wheelamt = 0.808f;
    } },
    { 338, "Smoky Rovane", [](kyv::Patch& p) {
        // Tables 1 and 6 with both modes at 3 match the ORGAN row that counts 13 such sounds.
        p.o2oct = -1.f; p.o2lvl = 0.392f; p.o1mode = 3; p.o2mode = 3; p.wt1table = 1; p.wt2table = 6;
        p.wt1pos = 0.456f; p.wt2pos = 0.024f; p.ftype = 3; p.cutoff = 7539.81f; p.res = 0.f; p.drive = 0.108f;
        p.keytrack = 0.f; p.envamt = 0.f; p.aa = 0.009f; p.as = 1.f; p.ar = 0.08f; p.lfo1rate = 5.748f;
        // This is the routing that the ORGAN row counts 18 times: lfo1 to pitch by exactly 0.003.
        p.lfo1wave = 0; p.mods[0] = { 1, 1, 0.003f }; p.drift = 0.01f; p.chorus = 3; p.revmix = 0.291f;
        p.warmth = -0.87f; p.air = 1.25f; p.volume = 0.6025f; p.wheelamt = 0.768f;
    } },
    { 372, "Holy Rovane", [](kyv::Patch& p) {
        // The one ORGAN sound whose o2semi is not a whole number; 19.02 is what that row of the
        // category test finds.
        p.o1shape = 0.f; p.o2shape = 0.f; p.o2semi = 19.02f; p.o2lvl = 0.388f; p.sub = 0.41f; p.ring = 0.02f;
        p.ftype = 3; p.cutoff = 7000.f; p.res = 0.f; p.keytrack = 0.f; p.envamt = 0.f; p.aa = 0.006f;
        p.as = 1.f; p.ar = 0.138f; p.drift = 0.01f; p.revmix = 0.279f; p.volume = 0.2523f; p.wheelamt = 0.73f;
    } },
    { 379, "Ring Bell", [](kyv::Patch& p) {
        p.o1shape = 0.15f; p.o2shape = 0.3f; p.o2semi = 19.02f; p.o2fine = 0.f; p.o1lvl = 0.5f; p.o2lvl = 0.9f;
        p.ring = 0.85f; p.ftype = 3; p.cutoff = 5200.f; p.res = 0.1f; p.envamt = 1.f; p.fa = 0.001f;
        p.fd = 0.8f; p.fs = 0.2f; p.aa = 0.001f; p.ad = 1.8f; p.as = 0.f; p.ar = 1.6f; p.veltoa = 0.7f;
        // The only BELLS sound with a drift other than 0, which the category test counts as 1.
        p.drift = 0.01f; p.revmix = 0.38f; p.revsize = 0.9f; p.volume = 1.f;
    } },
    { 391, "Distant Bell", [](kyv::Patch& p) {
        p.o2shape = 0.f; p.o2semi = 24.f; p.o2lvl = 0.345f; p.o1mode = 3; p.wt1table = 5; p.wt1pos = 0.356f;
        p.keysync = true; p.ftype = 3; p.cutoff = 9809.282f; p.envamt = 0.f; p.fa = 0.001f; p.fd = 1.314f;
        p.fs = 0.f; p.aa = 0.001f; p.ad = 2.7f; p.as = 0.f; p.ar = 1.226f; p.veltoa = 0.537f;
        // The zero drift is named because the category test expects it in 51 of the 52 BELLS
        // sounds, whatever the default patch holds.
        p.mods[0] = { 3, 8, -0.239f }; p.drift = 0.f; p.revmix = 0.098f; p.revsize = 0.855f;
        p.volume = 0.8897f; p.wheeldst = 3; p.wheelamt = 0.675f;
    } },
    { 413, "Temple Carillon", [](kyv::Patch& p) {
        p.o1shape = 0.034f; p.o2shape = 0.182f; p.o2semi = 15.9f; p.o2fine = 0.f; p.o1lvl = 0.5f;
        p.o2lvl = 0.9f; p.ring = 0.645f; p.keysync = true; p.ftype = 3; p.cutoff = 6806.673f; p.res = 0.1f;
        p.envamt = 1.f; p.fa = 0.001f; p.fd = 1.373f; p.fs = 0.2f; p.aa = 0.001f; p.ad = 4.579f; p.as = 0.f;
        // 60 / 80 x 0.375 = 0.28125 s at the shared BELLS tempo, one of the three delay times that
        // the category test counts together.
        p.ar = 1.318f; p.veltoa = 0.538f; p.drift = 0.f; p.dlymix = 0.25f; p.dlysec = 0.28125f;
        p.dlyfb = 0.428f; p.revmix = 0.383f; p.revsize = 0.903f; p.volume = 0.8516f; p.wheelamt = 0.735f;
    } },
    { 430, "Glass Pluck", [](kyv::Patch& p) {
        p.o1shape = 1.6f; p.o2shape = 0.f; p.o2oct = 1.f; p.o2fine = 0.03f; p.o2lvl = 0.4f; p.ftype = 3;
        p.cutoff = 420.f; p.res = 0.3f; p.keytrack = 0.7f; p.envamt = 4.2f; p.fa = 0.001f; p.fd = 0.18f;
        p.fs = 0.f; p.fr = 0.18f; p.aa = 0.001f; p.ad = 0.55f; p.as = 0.f; p.ar = 0.35f; p.dlymix = 0.35f;
        // At this sound's own tempo of 110 the delay is 0.40909 s, so it is the one ARP sound
        // outside the three dlysec rows, whose counts 20, 11 and 21 make 52.
        p.dlysec = 0.40909094f; p.dlyfb = 0.42f; p.revmix = 0.25f; p.volume = 1.f;
    } },
    { 440, "Retro Cycle", [](kyv::Patch& p) {
        p.cutoff = 257.4f; p.res = 0.692f; p.drive = 0.5f; p.keytrack = 0.637f; p.envamt = 3.464f;
        p.veltof = 1.f; p.fa = 0.001f; p.fd = 0.198f; p.fs = 0.155f; p.aa = 0.001f; p.ad = 0.263f;
        // The delay is switched on with a mix and a feedback value but no time, so dlysec is
        // expected at the patch default.
        p.ar = 0.05f; p.mono = true; p.legato = false; p.mdrive = 0.3f; p.dlymix = 0.23f; p.dlyfb = 0.446f;
        p.revmix = 0.297f; p.motrate = 0.5f; p.motdepth = 0.563f; p.warmth = -0.61f; p.air = 2.64f;
        p.volume = 0.8624f; p.wheeldst = 1; p.wheelamt = 0.853f;
    } },
    { 483, "Wind Sweep", [](kyv::Patch& p) {
        // Both oscillator levels are 0 and noise is 1. Code 5 for ftype makes this the single
        // sound counted by the FX row for that code.
        p.o1lvl = 0.f; p.o2lvl = 0.f; p.noise = 1.f; p.ftype = 5; p.cutoff = 700.f; p.res = 0.88f;
        p.keytrack = 0.8f; p.envamt = 1.5f; p.fa = 2.f; p.fs = 0.5f; p.aa = 1.5f; p.as = 1.f; p.ar = 2.5f;
        p.lfo1filt = 2.2f; p.lfo1rate = 0.13f; p.lfo1wave = 0; p.drift = 0.f; p.dlymix = 0.15f;
        p.dlysec = 0.43f; p.dlyfb = 0.5f; p.revmix = 0.55f; p.revsize = 1.f; p.volume = 1.f;
    } },
    { 512, "Cosmic Impact", [](kyv::Patch& p) {
        // The two FM ratios, 0.5 and 7.1, are not whole numbers, so neither may be cut to an
        // integer.
        p.o2oct = -1.f; p.o2lvl = 0.5f; p.o1mode = 2; p.o2mode = 2; p.fm1ratio = 0.5f; p.fm1index = 4.245f;
        p.fm1fb = 0.609f; p.fm2ratio = 7.1f; p.fm2index = 1.787f; p.ftype = 3; p.cutoff = 5241.3f;
        p.envamt = 0.f; p.aa = 1.f; p.as = 1.f; p.ar = 3.f; p.lfo1rate = 0.3f; p.lfo2rate = 0.233f;
        p.mods[0] = { 2, 7, 0.234f }; p.mods[1] = { 1, 13, 0.5f }; p.drift = 0.061f; p.revmix = 0.427f;
        p.revsize = 0.914f; p.warmth = -0.23f; p.air = 1.65f; p.volume = 0.3884f; p.wheeldst = 2;
        p.wheelamt = 0.7f;
    } },
    { 548, "Funky Saw", [](kyv::Patch& p) {
        // Again a supersaw set by its flag, this time with a second oscillator at a level above 0.
        p.o2shape = 0.f; p.o2lvl = 0.469f; p.supersaw = true; p.ssdet = 0.587f; p.ssmix = 0.779f; p.ftype = 3;
        p.cutoff = 4524.473f; p.res = 0.1f; p.keytrack = 0.452f; p.envamt = 0.8f; p.fa = 0.018f; p.fd = 0.553f;
        p.fs = 0.565f; p.fr = 0.271f; p.aa = 0.012f; p.ad = 1.094f; p.as = 0.925f; p.ar = 0.692f;
        p.lfo2rate = 4.f; p.mods[0] = { 2, 12, -0.336f }; p.drift = 0.039f; p.revmix = 0.3f;
        p.motrate = 0.204f; p.motdepth = 0.352f; p.air = 2.647f; p.volume = 0.3869f; p.wheeldst = 2;
        p.wheelamt = 0.932f;
    } },
    { 549, "Miami Prism", [](kyv::Patch& p) {
        p.o1shape = 2.546f; p.o2fine = 0.05f; p.o2lvl = 0.35f; p.pwm = 0.132f; p.ftype = 2; p.cutoff = 1149.3f;
        p.res = 0.528f; p.keytrack = 0.574f; p.envamt = 3.526f; p.veltof = 1.f; p.fa = 0.001f; p.fd = 0.165f;
        p.fs = 0.15f; p.fr = 0.37f; p.aa = 0.028f; p.ad = 0.5f; p.as = 0.4f; p.ar = 0.15f; p.drift = 0.032f;
        p.chorus = 2; p.revmix = 0.191f; p.motrate = 0.27f; p.motdepth = 0.431f; p.warmth = -0.67f;
        // Code 4 is growl, which only two SYNTH sounds use for the wheel.
        p.air = 4.47f; p.volume = 0.9393f; p.wheeldst = 4; p.wheelamt = 0.859f;
    } },
    { 589, "Crystal Spin", [](kyv::Patch& p) {
        p.sub = 0.25f; p.o1mode = 2; p.fm1ratio = 1.41f; p.fm1index = 0.723f; p.keysync = true; p.ftype = 3;
        p.cutoff = 9000.f; p.keytrack = 0.581f; p.envamt = 0.f; p.fa = 0.001f; p.fd = 0.157f; p.fs = 0.232f;
        // The rate is expected at 1 even though lfo2sync is set below: the MOTION rows demand
        // lfo2rate 1 in all 50 sounds, synced or not.
        p.aa = 0.002f; p.ad = 0.8f; p.as = 0.2f; p.ar = 0.5f; p.lfo2rate = 1.f; p.lfo2wave = 1;
        p.mods[0] = { 3, 7, 0.45f }; p.mods[1] = { 2, 12, -0.492f }; p.drift = 0.026f; p.chorus = 1;
        p.dlymix = 0.2f; p.revmix = 0.23f; p.motrate = 0.207f; p.motdepth = 0.342f; p.warmth = -0.18f;
        p.air = 1.f; p.volume = 0.5861f; p.wheeldst = 3; p.wheelamt = 0.878f; p.lfo2sync = 2;
    } },
    { 593, "Endless Loop", [](kyv::Patch& p) {
        p.o2shape = 1.813f; p.o2fine = 0.083f; p.o2lvl = 0.7f; p.sub = 0.252f; p.ftype = 1;
        p.cutoff = 1929.175f; p.res = 0.15f; p.keytrack = 0.649f; p.envamt = 0.6f; p.fa = 0.001f;
        p.fd = 0.348f; p.fs = 0.7f; p.aa = 0.026f; p.ad = 0.598f; p.as = 1.f; p.ar = 0.6f; p.lfo1filt = 0.974f;
        p.lfo2rate = 1.f; p.lfo2wave = 1; p.mods[0] = { 2, 12, -0.757f }; p.drift = 0.035f; p.chorus = 2;
        p.revmix = 0.235f; p.warmth = 2.f; p.volume = 0.2683f; p.wheeldst = 3; p.wheelamt = 0.772f;
        // The two LFOs hold different divisions, so values swapped between them would be noticed.
        p.lfo1sync = 12; p.lfo2sync = 3;
    } },
    { 629, "Wild Current", [](kyv::Patch& p) {
        p.o1shape = 1.505f; p.o2shape = 0.f; p.o2oct = 1.f; p.o2lvl = 0.35f; p.sub = 0.3f; p.ftype = 3;
        p.cutoff = 1279.876f; p.res = 0.626f; p.keytrack = 0.511f; p.envamt = 0.8f; p.fa = 0.001f;
        p.fd = 0.213f; p.fs = 0.253f; p.aa = 0.002f; p.ad = 0.439f; p.as = 0.7f; p.ar = 0.137f;
        // Only the first LFO is synced in this sound. Its wave 4 is sampleHold in the category
        // test, and lfo2rate keeps the 1 that the MOTION rows expect.
        p.lfo1filt = 1.324f; p.lfo1wave = 4; p.lfo2rate = 1.f; p.drift = 0.036f; p.chorus = 2;
        p.dlymix = 0.303f; p.dlyfb = 0.45f; p.revmix = 0.263f; p.warmth = -0.16f; p.air = 1.38f;
        p.volume = 0.3827f; p.wheeldst = 2; p.wheelamt = 0.956f; p.lfo1sync = 3;
    } },
    { 634, "Dreaming Halo", [](kyv::Patch& p) {
        p.o2oct = -1.f; p.o2lvl = 0.6f; p.o1mode = 3; p.o2mode = 3; p.wt1table = 2; p.wt1pos = 0.479f;
        p.wt2pos = 0.5f; p.ftype = 1; p.cutoff = 2080.226f; p.res = 0.15f; p.keytrack = 0.405f;
        p.envamt = 0.4f; p.fa = 1.971f; p.fd = 2.f; p.fs = 0.698f; p.fr = 2.f; p.aa = 1.483f; p.ad = 1.f;
        p.as = 1.f; p.ar = 2.999f; p.mods[0] = { 1, 8, 0.433f }; p.drift = 0.058f; p.revmix = 0.35f;
        p.revsize = 0.923f; p.motrate = 0.24f; p.motdepth = 0.455f; p.air = 3.832f; p.volume = 0.4891f;
        // Wind and reverse echo have the same amount here, 0.442, so this row alone would not
        // reveal the two being swapped; "Hidden Winds" below sets wind without rvsmix.
        p.wheeldst = 2; p.wheelamt = 0.836f; p.lfo1sync = 14; p.wind = 0.442f; p.windtone = 3259.058f;
        p.windmove = 0.621f; p.rvsmix = 0.442f; p.rvsfb = 0.3f; p.rvstime = 12;
    } },
    { 644, "Hidden Winds", [](kyv::Patch& p) {
        // Both oscillators use table 2 but different positions, 0.311 and 0.261, which keeps the
        // two apart in the comparison.
        p.o2fine = 0.1f; p.o2lvl = 0.7f; p.o1mode = 3; p.o2mode = 3; p.wt1table = 2; p.wt2table = 2;
        p.wt1pos = 0.311f; p.wt2pos = 0.261f; p.ftype = 1; p.cutoff = 5001.9f; p.keytrack = 0.446f;
        p.envamt = 0.3f; p.fa = 1.415f; p.fd = 2.f; p.fs = 0.824f; p.fr = 2.f; p.aa = 0.67f; p.ad = 1.f;
        p.as = 1.f; p.ar = 1.853f; p.mods[0] = { 2, 12, -0.519f }; p.drift = 0.054f; p.chorus = 2;
        p.revmix = 0.489f; p.revsize = 0.943f; p.warmth = 0.38f; p.air = 0.17f; p.volume = 0.4638f;
        p.wheeldst = 2; p.wheelamt = 0.684f; p.lfo2sync = 5; p.wind = 0.307f; p.windtone = 5908.555f;
        p.windmove = 0.735f;
    } },
    { 683, "Crystal Ether", [](kyv::Patch& p) {
        // The last sound of the bank, 683 being 684 - 1, so a bank that came up short would fail
        // the range check here.
        p.o2fine = 0.15f; p.o2lvl = 0.5f; p.o2mode = 3; p.wt2table = 3; p.wt2pos = 0.5f; p.ftype = 1;
        p.cutoff = 1747.712f; p.keytrack = 0.487f; p.envamt = 0.5f; p.fa = 1.627f; p.fd = 2.f; p.fs = 0.727f;
        p.fr = 2.f; p.aa = 0.776f; p.ad = 1.f; p.as = 1.f; p.ar = 2.992f; p.lfo2wave = 4;
        // The second slot has a source of its own, 9, so this row also covers a source code that
        // no other row uses.
        p.mods[0] = { 2, 8, 0.538f }; p.mods[1] = { 9, 13, 0.9f }; p.drift = 0.041f; p.revmix = 0.367f;
        p.revsize = 0.918f; p.warmth = -0.63f; p.air = 4.38f; p.volume = 0.4183f; p.wheeldst = 1;
        p.wheelamt = 0.801f; p.lfo2sync = 2; p.wind = 0.483f; p.windtone = 4589.306f; p.windmove = 0.752f;
        p.windsync = 14;
    } },
};
// clang-format on

TEST(FactorySound, ReturnsExactlyTheListedFieldsAndDefaultsElsewhere)
{
    const auto& bank = orx::factoryBank();
    for (const SoundCase& c : soundCases)
    {
        SCOPED_TRACE(c.name);
        // Stops before the indexing below could leave the bank. The size is cast to int because
        // the table's index is signed.
        ASSERT_LT(c.index, static_cast<int>(bank.size()));
        const orx::FactoryPreset& record = bank[static_cast<size_t>(c.index)];
        EXPECT_STREQ(record.name, c.name);
        // A fresh patch for each row, so that nothing set for the previous sound can leak into
        // this one.
        kyv::Patch expected;
        c.listed(expected);
        // An empty result means that the two patches agree; otherwise the text goes into the
        // failure message. The check is not fatal, so the remaining rows still run.
        EXPECT_EQ(factory_test::patchDifferences(record.make(), expected), "");
        // A sound function reads nothing and changes nothing: a second call returns the same.
        EXPECT_EQ(factory_test::patchDifferences(record.make(), record.make()), "");
    }
}

} // namespace
