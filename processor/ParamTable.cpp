/*
 * Builds the parameter table, one row per host parameter, and turns raw values into patch fields
 * and back. Small Binding factories pair a getter with a setter for one kind of field.
 * TableBuilder adds a check for non-finite values to each setter and appends the row. The
 * add...Rows functions run in a fixed order inside buildDefs, and that order gives each row its
 * index, which the constants in orx::rows repeat by hand. defs() builds the table once and keeps
 * it, and patch assembly then runs the setters from there. The remaining functions serve the
 * shared choice lists, tempo divisions and host ranges.
 */
#include "processor/ParamTable.h"

#include "processor/ChoiceNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orx
{

namespace
{

using Getter = std::function<float(const kyv::Patch&)>;
using Setter = std::function<void(kyv::Patch&, float)>;

// How a row reads and writes the patch. PatchAssembler runs only the setters of rows whose value
// changed, so a setter must write fields that no other row writes and must work from its value
// alone, without reading the patch. A default Binding, with both functions empty, marks a row
// without a patch field.
struct Binding
{
    Getter get;
    Setter set;
};

// Keeps the order of the names, because a choice row's value is an index into this list.
template <std::size_t N>
juce::StringArray toStringArray(const std::array<const char*, N>& names)
{
    juce::StringArray list;
    for (const char* name : names)
        list.add(name);
    return list;
}

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
float roundHalfAway(float v) { return std::round(v); }

// The same as an int32. Values beyond the int32 range are held to it first: converting them
// would be undefined, and no row's range comes near.
int32_t wholeOf(float v)
{
    constexpr float lowest = -2147483648.f;
    constexpr float highest = 2147483520.f;  // largest float below 2^31
    // NaN would pass through the clamp and make the conversion undefined. The setters are reached
    // through the check in TableBuilder::add, which replaces it before it gets here.
    return static_cast<int32_t>(roundHalfAway(std::clamp(v, lowest, highest)));
}

// ---- conversion families ------------------------------------------------------------------------

Binding copy(float kyv::Patch::* field)
{
    // Stored as given: the row's min and max are not applied here, so a value outside them lands
    // in the field unchanged.
    return { [field](const kyv::Patch& p) { return p.*field; },
             [field](kyv::Patch& p, float v) { p.*field = v; } };
}

// For fields that are integers in the patch. The setter rounds instead of truncating, so a host
// value of 2.6 stores 3.
Binding whole(int32_t kyv::Patch::* field)
{
    return { [field](const kyv::Patch& p) { return static_cast<float>(p.*field); },
             [field](kyv::Patch& p, float v) { p.*field = wholeOf(v); } };
}

// Switches are on strictly above the middle: 0.5 itself is off.
Binding onOff(bool kyv::Patch::* field)
{
    return { [field](const kyv::Patch& p) { return p.*field ? 1.f : 0.f; },
             [field](kyv::Patch& p, float v) { p.*field = v > 0.5f; } };
}

// For fields that are floats in the patch but have a whole-number row, such as o1oct and bend.
// Only the write rounds; a fraction already in the patch is read back as it is.
Binding rounded(float kyv::Patch::* field)
{
    return { [field](const kyv::Patch& p) { return p.*field; },
             [field](kyv::Patch& p, float v) { p.*field = roundHalfAway(v); } };
}

// ---- the special pairs ----------------------------------------------------------------------------

// A legacy patch may flag the supersaw apart from o1mode; it reads as SUPERSAW, and any write
// replaces the flag by the mode.
Binding osc1Mode()
{
    return { [](const kyv::Patch& p) { return p.supersaw ? 1.f : static_cast<float>(p.o1mode); },
             [](kyv::Patch& p, float v)
             {
                 p.o1mode = wholeOf(v);
                 // Without this the getter would go on reading 1 whatever mode was just written. A
                 // patch with the flag set and o1mode 0 reads 1; writing 1 back leaves o1mode 1
                 // and the flag off.
                 p.supersaw = false;
             } };
}

// The patch codes oscillator 2 as 0 ANALOG, 2 FM, 3 WAVETABLE; the choice list has no gap.
Binding osc2Mode()
{
    return { [](const kyv::Patch& p) { return p.o2mode == 3 ? 2.f : p.o2mode == 2 ? 1.f : 0.f; },
             [](kyv::Patch& p, float v)
             {
                 const int32_t choice = wholeOf(v);
                 // Must stay the inverse of the getter: choice 1 stores 2 and reads back as 1,
                 // choice 2 stores 3 and reads back as 2. Other choices store 0, just as other
                 // codes read as 0.
                 p.o2mode = choice == 1 ? 2 : choice == 2 ? 3 : 0;
             } };
}

// Choice 0 is one octave down (-1), choice 1 two octaves down (-2).
Binding subOctave()
{
    // Whatever lies below -1 reads as choice 1, and a write stores only -1 or -2, so a field of -3
    // becomes -2 after a round trip.
    return { [](const kyv::Patch& p) { return p.suboct < -1 ? 1.f : 0.f; },
             [](kyv::Patch& p, float v) { p.suboct = v > 0.5f ? -2 : -1; } };
}

// o2semi may hold a fraction (factory sounds do); the semitone row shows the whole part and the
// fine row the rest, so reading both and writing them back keeps o2semi + o2fine.
Binding osc2Semi()
{
    return { [](const kyv::Patch& p) { return roundHalfAway(p.o2semi); },
             [](kyv::Patch& p, float v) { p.o2semi = roundHalfAway(v); } };
}

// With o2semi 7.3 and o2fine 0.1 the semitone row reads 7 and this one 0.3 + 0.1 = 0.4; writing
// both gives 7 + 0.4, the same pitch. Read both rows before writing either: once the semitone
// setter has stored 7, this getter would return 0.1 and the 0.3 would be lost.
Binding osc2Fine()
{
    return { [](const kyv::Patch& p) { return (p.o2semi - roundHalfAway(p.o2semi)) + p.o2fine; },
             [](kyv::Patch& p, float v) { p.o2fine = v; } };
}

// The slot is captured by value and indexes p.mods without a check; addMatrixRows passes 0..7. The
// same holds for the next two bindings.
Binding slotSource(int slot)
{
    return { [slot](const kyv::Patch& p) { return static_cast<float>(p.mods[slot].src); },
             [slot](kyv::Patch& p, float v) { p.mods[slot].src = wholeOf(v); } };
}

Binding slotDestination(int slot)
{
    return { [slot](const kyv::Patch& p) { return static_cast<float>(p.mods[slot].dst); },
             [slot](kyv::Patch& p, float v) { p.mods[slot].dst = wholeOf(v); } };
}

Binding slotAmount(int slot)
{
    return { [slot](const kyv::Patch& p) { return p.mods[slot].amt; },
             [slot](kyv::Patch& p, float v) { p.mods[slot].amt = v; } };
}

// ---- row builders ---------------------------------------------------------------------------------

class TableBuilder
{
public:
    // Keeps a reference, so the target vector must outlive the builder.
    explicit TableBuilder(std::vector<ParamDef>& target) : table(target) {}

    void addFloat(const char* id, const char* name, float min, float max, float def, float centre, Binding binding = {})
    {
        // The braces fill ParamDef by position, here and in the three builders below, so a member
        // added to or moved in that struct needs the same change in all four. The last three are
        // the choices, get and set; add() fills the functions in.
        add({ id, name, ParamDef::Float, min, max, def, centre, {}, {}, {} }, std::move(binding));
    }

    void addInt(const char* id, const char* name, int min, int max, int def, Binding binding = {})
    {
        add({ id, name, ParamDef::Int, float(min), float(max), float(def), 0.f, {}, {}, {} }, std::move(binding));
    }

    void addBool(const char* id, const char* name, bool def, Binding binding = {})
    {
        add({ id, name, ParamDef::Bool, 0.f, 1.f, def ? 1.f : 0.f, 0.f, {}, {}, {} }, std::move(binding));
    }

    void addChoice(const char* id, const char* name, juce::StringArray choices, int defaultIndex, Binding binding = {})
    {
        // Taken before the list is moved into the row, since a moved-from list no longer has a
        // dependable size. The twelve divisions give a range of 0..11.
        const float max = float(choices.size() - 1);
        add({ id, name, ParamDef::Choice, 0.f, max, float(defaultIndex), 0.f, std::move(choices), {}, {} },
            std::move(binding));
    }

private:
    void add(ParamDef row, Binding binding)
    {
        row.get = std::move(binding.get);
        // An empty setter must stay empty. Wrapped in the lambda it would look present to callers
        // that test row.set, and calling it would throw inside the noexcept assembly.
        if (binding.set)
        {
            // A non-finite value (a corrupt document, a broken host) must not reach a field:
            // the row's default takes its place.
            row.set = [store = std::move(binding.set), def = row.def](kyv::Patch& p, float v)
            { store(p, std::isfinite(v) ? v : def); };
        }
        table.push_back(std::move(row));
    }

    std::vector<ParamDef>& table;
};

// Rows 0..31. As in each group below, a row's place is its host index, so inserting, removing or
// swapping rows renumbers parameters.
void addOscillatorRows(TableBuilder& t)
{
    using P = kyv::Patch;
    t.addChoice("o1mode", "Osc 1 Mode", toStringArray(choice::o1mode), 0, osc1Mode());
    t.addFloat("o1shape", "Osc 1 Wave", 0.f, 3.f, 1.f, 0.f, copy(&P::o1shape));
    t.addInt("o1oct", "Osc 1 Octave", -2, 2, 0, rounded(&P::o1oct));
    t.addFloat("o1lvl", "Osc 1 Level", 0.f, 1.f, 0.8f, 0.f, copy(&P::o1lvl));
    t.addFloat("ssdet", "Supersaw Detune", 0.f, 1.f, 0.5f, 0.f, copy(&P::ssdet));
    t.addFloat("ssmix", "Supersaw Mix", 0.f, 1.f, 0.7f, 0.f, copy(&P::ssmix));
    // The last number is the value at mid travel: 3 in a range of 0.5..16 gives the low ratios
    // half of the control.
    t.addFloat("fm1ratio", "FM 1 Ratio", 0.5f, 16.f, 2.f, 3.f, copy(&P::fm1ratio));
    t.addFloat("fm1index", "FM 1 Index", 0.f, 10.f, 2.f, 2.f, copy(&P::fm1index));
    t.addFloat("fm1fb", "FM 1 Feedback", 0.f, 1.f, 0.f, 0.f, copy(&P::fm1fb));
    t.addInt("wt1table", "Wavetable 1", 0, 7, 0, whole(&P::wt1table));
    t.addFloat("wt1pos", "Wavetable 1 Position", 0.f, 1.f, 0.f, 0.f, copy(&P::wt1pos));
    t.addFloat("pwm", "PWM Depth", 0.f, 1.f, 0.f, 0.f, copy(&P::pwm));
    t.addFloat("pwmrate", "PWM Rate", 0.05f, 10.f, 0.6f, 1.f, copy(&P::pwmrate));
    t.addChoice("o2mode", "Osc 2 Mode", toStringArray(choice::o2mode), 0, osc2Mode());
    t.addFloat("o2shape", "Osc 2 Wave", 0.f, 3.f, 1.f, 0.f, copy(&P::o2shape));
    t.addInt("o2oct", "Osc 2 Octave", -2, 2, 0, rounded(&P::o2oct));
    t.addInt("o2semi", "Osc 2 Semitone", -24, 36, 0, osc2Semi());
    t.addFloat("o2fine", "Osc 2 Fine", -0.5f, 0.5f, 0.08f, 0.f, osc2Fine());
    t.addFloat("o2lvl", "Osc 2 Level", 0.f, 1.f, 0.8f, 0.f, copy(&P::o2lvl));
    t.addFloat("fm2ratio", "FM 2 Ratio", 0.5f, 16.f, 1.f, 3.f, copy(&P::fm2ratio));
    t.addFloat("fm2index", "FM 2 Index", 0.f, 10.f, 1.f, 2.f, copy(&P::fm2index));
    t.addFloat("fm2fb", "FM 2 Feedback", 0.f, 1.f, 0.f, 0.f, copy(&P::fm2fb));
    t.addInt("wt2table", "Wavetable 2", 0, 7, 0, whole(&P::wt2table));
    t.addFloat("wt2pos", "Wavetable 2 Position", 0.f, 1.f, 0.f, 0.f, copy(&P::wt2pos));
    t.addBool("sync", "Osc 2 Sync", false, onOff(&P::sync));
    t.addFloat("o2env", "Osc 2 Env Pitch", -24.f, 48.f, 0.f, 0.f, copy(&P::o2env));
    t.addFloat("sub", "Sub Level", 0.f, 1.f, 0.f, 0.f, copy(&P::sub));
    t.addChoice("suboct", "Sub Octave", toStringArray(choice::suboct), 0, subOctave());
    t.addFloat("noise", "Noise", 0.f, 1.f, 0.f, 0.f, copy(&P::noise));
    t.addFloat("feedback", "Feedback", 0.f, 1.f, 0.f, 0.f, copy(&P::feedback));
    t.addFloat("ring", "Ring Mod", 0.f, 1.f, 0.f, 0.f, copy(&P::ring));
    t.addFloat("xmod", "Cross Mod", 0.f, 1.f, 0.f, 0.f, copy(&P::xmod));
}

// Rows 32..50.
void addFilterAndEnvelopeRows(TableBuilder& t)
{
    using P = kyv::Patch;
    t.addChoice("ftype", "Filter Type", toStringArray(choice::ftype), 0, whole(&P::ftype));
    t.addInt("poles", "Filter Poles", 1, 4, 4, whole(&P::poles));
    t.addFloat("cutoff", "Cutoff", 20.f, 20000.f, 1200.f, 800.f, copy(&P::cutoff));
    t.addFloat("res", "Resonance", 0.f, 1.f, 0.2f, 0.f, copy(&P::res));
    t.addFloat("drive", "Filter Drive", 0.f, 1.f, 0.3f, 0.f, copy(&P::drive));
    // The centre of 0 means linear here, although 0 lies inside -4..8: mid travel is 2, not 0.
    t.addFloat("envamt", "Filter Env Amount", -4.f, 8.f, 2.5f, 0.f, copy(&P::envamt));
    t.addFloat("keytrack", "Key Track", 0.f, 1.f, 0.5f, 0.f, copy(&P::keytrack));
    t.addFloat("hpf", "High Pass", 0.f, 1000.f, 0.f, 150.f, copy(&P::hpf));
    t.addFloat("veltof", "Velocity > Filter", 0.f, 1.5f, 0.4f, 0.f, copy(&P::veltof));
    t.addFloat("fa", "Filter Attack", 0.001f, 10.f, 0.005f, 0.3f, copy(&P::fa));
    t.addFloat("fd", "Filter Decay", 0.005f, 10.f, 0.35f, 0.6f, copy(&P::fd));
    t.addFloat("fs", "Filter Sustain", 0.f, 1.f, 0.3f, 0.f, copy(&P::fs));
    t.addFloat("fr", "Filter Release", 0.005f, 10.f, 0.3f, 0.6f, copy(&P::fr));
    t.addBool("floop", "Filter Env Loop", false, onOff(&P::floop));
    t.addFloat("aa", "Amp Attack", 0.001f, 10.f, 0.003f, 0.3f, copy(&P::aa));
    t.addFloat("ad", "Amp Decay", 0.005f, 10.f, 0.4f, 0.6f, copy(&P::ad));
    t.addFloat("as", "Amp Sustain", 0.f, 1.f, 0.8f, 0.f, copy(&P::as));
    t.addFloat("ar", "Amp Release", 0.005f, 10.f, 0.25f, 0.6f, copy(&P::ar));
    t.addFloat("veltoa", "Velocity > Volume", 0.f, 1.f, 0.5f, 0.f, copy(&P::veltoa));
}

// Rows 51..71.
void addModulationAndVoiceRows(TableBuilder& t)
{
    using P = kyv::Patch;
    t.addFloat("lfo1rate", "LFO 1 Rate", 0.02f, 30.f, 0.5f, 2.f, copy(&P::lfo1rate));
    t.addChoice("lfo1wave", "LFO 1 Wave", toStringArray(choice::lfoWave), 1, whole(&P::lfo1wave));
    t.addFloat("lfo1filt", "LFO 1 > Cutoff", 0.f, 4.f, 0.f, 0.f, copy(&P::lfo1filt));
    t.addFloat("lfo2rate", "LFO 2 Rate", 0.02f, 30.f, 3.f, 2.f, copy(&P::lfo2rate));
    t.addChoice("lfo1sync", "LFO 1 Sync", syncNames(), 0, whole(&P::lfo1sync));
    t.addChoice("lfo2sync", "LFO 2 Sync", syncNames(), 0, whole(&P::lfo2sync));
    t.addChoice("lfo2wave", "LFO 2 Wave", toStringArray(choice::lfoWave), 0, whole(&P::lfo2wave));
    t.addFloat("vibrate", "Vibrato Rate", 0.5f, 10.f, 5.2f, 0.f, copy(&P::vibrate));
    t.addFloat("vibdepth", "Vibrato Depth", 0.f, 1.f, 0.f, 0.f, copy(&P::vibdepth));
    t.addFloat("vibdelay", "Vibrato Delay", 0.f, 2.f, 0.4f, 0.f, copy(&P::vibdelay));
    t.addBool("mono", "Mono", false, onOff(&P::mono));
    t.addBool("legato", "Legato", true, onOff(&P::legato));
    t.addFloat("glide", "Glide", 0.f, 1.f, 0.f, 0.15f, copy(&P::glide));
    t.addInt("unison", "Unison Voices", 1, 4, 1, whole(&P::unison));
    t.addFloat("unidet", "Unison Detune", 0.f, 0.5f, 0.1f, 0.f, copy(&P::unidet));
    t.addFloat("unispread", "Unison Width", 0.f, 1.f, 0.8f, 0.f, copy(&P::unispread));
    t.addFloat("drift", "Analog Drift", 0.f, 0.2f, 0.04f, 0.f, copy(&P::drift));
    t.addInt("bend", "Bend Range", 1, 12, 2, rounded(&P::bend));
    t.addBool("keysync", "Key Sync", false, onOff(&P::keysync));
    t.addFloat("penv", "Pitch Env", -24.f, 24.f, 0.f, 0.f, copy(&P::penv));
    t.addFloat("penvt", "Pitch Env Time", 0.002f, 1.f, 0.05f, 0.1f, copy(&P::penvt));
}

void addEffectRows(TableBuilder& t)
{
    using P = kyv::Patch;
    t.addFloat("mdrive", "Multidrive", 0.f, 1.f, 0.f, 0.f, copy(&P::mdrive));
    t.addChoice("chorus", "Chorus", toStringArray(choice::chorus), 0, whole(&P::chorus));
    t.addFloat("dlymix", "Delay Mix", 0.f, 1.f, 0.f, 0.f, copy(&P::dlymix));
    // Has to stay the fourth row of this group: 72 rows come before the group, which puts it at
    // 75, the value of rows::dlytime. The default 6 is 0.75 beats, or 0.375 s at 120 BPM.
    t.addChoice("dlytime", "Delay Time", divNames(), 6);  // assembly turns it into dlysec
    t.addFloat("dlyfb", "Delay Feedback", 0.f, 0.9f, 0.35f, 0.f, copy(&P::dlyfb));
    t.addFloat("revmix", "Reverb Mix", 0.f, 1.f, 0.f, 0.f, copy(&P::revmix));
    t.addFloat("revsize", "Reverb Size", 0.f, 1.f, 0.8f, 0.f, copy(&P::revsize));
    t.addFloat("motrate", "Motion Rate", 0.02f, 8.f, 0.25f, 0.5f, copy(&P::motrate));
    t.addFloat("motdepth", "Motion Depth", 0.f, 1.f, 0.f, 0.f, copy(&P::motdepth));
    t.addFloat("warmth", "Warmth", -12.f, 12.f, 0.f, 0.f, copy(&P::warmth));
    t.addFloat("air", "Air", -12.f, 12.f, 0.f, 0.f, copy(&P::air));
    t.addFloat("volume", "Volume", 0.f, 1.f, 0.5f, 0.f, copy(&P::volume));
    t.addFloat("wind", "Wind Level", 0.f, 1.f, 0.f, 0.f, copy(&P::wind));
    t.addFloat("windtone", "Wind Tone", 200.f, 12000.f, 2500.f, 2000.f, copy(&P::windtone));
    t.addFloat("windmove", "Wind Movement", 0.f, 1.f, 0.6f, 0.f, copy(&P::windmove));
    t.addChoice("windsync", "Wind Sync", syncNames(), 12, whole(&P::windsync));
    t.addFloat("rvsmix", "Reverse Echo", 0.f, 1.f, 0.f, 0.f, copy(&P::rvsmix));
    t.addChoice("rvstime", "Reverse Time", syncNames(), 11, whole(&P::rvstime));
    t.addFloat("rvsfb", "Reverse Feedback", 0.f, 0.85f, 0.25f, 0.f, copy(&P::rvsfb));
    t.addChoice("wheeldst", "Mod Wheel Target", toStringArray(choice::wheeldst), 0, whole(&P::wheeldst));
    t.addFloat("wheelamt", "Mod Wheel Amount", 0.f, 1.f, 0.8f, 0.f, copy(&P::wheelamt));
}

// Rows 93..116, three for each slot in the order source, destination, amount. The amount of slot 3
// is thus row 93 + 2 * 3 + 2 = 101.
void addMatrixRows(TableBuilder& t)
{
    // Rows point into these buffers, which are written once while the table is built.
    static char ids[8][3][12];
    static char names[8][3][24];

    for (int k = 1; k <= 8; ++k)
    {
        auto& id = ids[k - 1];
        auto& name = names[k - 1];
        std::snprintf(id[0], sizeof id[0], "m%dsrc", k);
        std::snprintf(id[1], sizeof id[1], "m%ddst", k);
        std::snprintf(id[2], sizeof id[2], "m%damt", k);
        // ParamDef keeps only the pointers, so the text must fit its static buffer whole: the
        // longest name, "Mod 8 Destination", takes 18 of the 24 bytes with its terminator.
        std::snprintf(name[0], sizeof name[0], "Mod %d Source", k);
        std::snprintf(name[1], sizeof name[1], "Mod %d Destination", k);
        std::snprintf(name[2], sizeof name[2], "Mod %d Amount", k);

        // Ids and names count from 1, the patch's slots from 0: "m1src" writes mods[0].
        const int slot = k - 1;
        t.addChoice(id[0], name[0], modSrcNames(), 0, slotSource(slot));
        t.addChoice(id[1], name[1], modDstNames(), 0, slotDestination(slot));
        t.addFloat(id[2], name[2], -1.f, 1.f, 0.f, 0.f, slotAmount(slot));
    }
}

// The performer reads these rows by position every block; they have no patch field.
void addPerformerRows(TableBuilder& t)
{
    // Lands on 117, rows::arpon, right after the 24 matrix rows that start at 93. The constants up
    // to rows::chordon, 129, follow the order below.
    t.addBool("arpon", "Arp On", false);
    t.addChoice("arpmode", "Arp Mode", toStringArray(choice::arpmode), 0);
    t.addInt("arpoct", "Arp Octaves", 1, 4, 1);
    t.addChoice("arprate", "Arp Rate", divNames(), 2);
    t.addFloat("arpgate", "Arp Gate", 0.05f, 1.f, 0.6f, 0.f);
    t.addFloat("arpswing", "Arp Swing", 0.f, 1.f, 0.f, 0.f);
    t.addBool("arplatch", "Arp Latch", false);
    t.addFloat("arpaccent", "Arp Accent", 0.f, 1.f, 0.f, 0.f);
    t.addBool("seqon", "Seq On", false);
    t.addInt("seqlen", "Seq Length", 1, 64, 16);
    t.addChoice("seqrate", "Seq Rate", divNames(), 2);
    t.addFloat("seqswing", "Seq Swing", 0.f, 1.f, 0.f, 0.f);
    t.addBool("chordon", "Chord Memory", false);
}

// Assembly applies the macros to the finished patch; the rows only hold the knob positions.
void addMacroRows(TableBuilder& t)
{
    // Static because the rows keep pointers to these ids after the function returns.
    static char ids[rows::numMacros][8];
    static constexpr std::array<const char*, rows::numMacros> macroNames {
        "Macro Bright", "Macro Warmth", "Macro Motion", "Macro Space",
        "Macro Attack", "Macro Width",  "Macro Grit",   "Macro Depth"
    };

    for (int k = 1; k <= rows::numMacros; ++k)
    {
        std::snprintf(ids[k - 1], sizeof ids[k - 1], "mac%d", k);
        // The default 0.5 is the neutral position: assembly turns the knob into (0.5 - 0.5) * 2 =
        // 0, no bend. A knob at 0 bends by -1 and one at 1 by +1.
        t.addFloat(ids[k - 1], macroNames[size_t(k - 1)], 0.f, 1.f, 0.5f, 0.f);
    }
}

// Beats for each tempo division, in the order of the division names and not of length: 0.375 comes
// before 1/3, and 0.75 before 2/3. Sorting them would pair names with wrong lengths.
constexpr std::array<float, 12> divisionBeats {
    0.125f, 1.f / 6.f, 0.25f, 0.375f, 1.f / 3.f, 0.5f, 0.75f, 2.f / 3.f, 1.f, 1.5f, 2.f, 4.f
};
// Catches a differing count only; the order of the two lists has to be kept in step by hand.
static_assert(divisionBeats.size() == choice::division.size());

} // namespace

// The calls below fix every row index: 32 + 19 + 21 + 21 + 24 + 13 + 8 rows, then one more, make
// 139. A change in any group moves all rows after it, and the constants in orx::rows with them.
std::vector<ParamDef> buildDefs()
{
    std::vector<ParamDef> table;
    table.reserve(numParams);
    TableBuilder t(table);

    addOscillatorRows(t);
    addFilterAndEnvelopeRows(t);
    addModulationAndVoiceRows(t);
    addEffectRows(t);
    addMatrixRows(t);
    addPerformerRows(t);
    addMacroRows(t);
    // Comes after the macros, at 138. Moved up among the voice rows it would shift every row
    // behind its new place, the performer and macro positions included.
    t.addBool("pglide", "Poly Glide", false, onOff(&kyv::Patch::pglide));

    // Checks the number of rows, not their order, and only in debug builds.
    jassert(table.size() == size_t(numParams));
    return table;
}

const std::vector<ParamDef>& defs()
{
    // Never destroyed: every block assembles its patch from these rows, and a host may end its
    // process while its audio thread still plays. (A host that unloads the library leaves the
    // rows behind: about 30 KB.)
    static const std::vector<ParamDef>* const table = new std::vector<ParamDef>(buildDefs());
    return *table;
}

int paramIndex(const char* id)
{
    // strcmp needs a real string, so a null id is answered as not found.
    if (id == nullptr)
        return -1;
    const auto& table = defs();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(table[i].id, id) == 0)
            return int(i);
    return -1;
}

// This list and the three below are first needed while defs() is still building its table, so none
// of them may call defs(): entering a static's initialisation again from within itself is
// undefined. Each row takes its own copy of the list.
const juce::StringArray& syncNames()
{
    static const juce::StringArray names = toStringArray(choice::sync);
    return names;
}

const juce::StringArray& divNames()
{
    static const juce::StringArray names = toStringArray(choice::division);
    return names;
}

const juce::StringArray& modSrcNames()
{
    static const juce::StringArray names = toStringArray(choice::modSrc);
    return names;
}

const juce::StringArray& modDstNames()
{
    static const juce::StringArray names = toStringArray(choice::modDst);
    return names;
}

float divBeats(int index)
{
    // An index of -1 gives the first entry, 0.125 beats, and 12 gives the last, 4 beats.
    return divisionBeats[size_t(std::clamp(index, 0, int(divisionBeats.size()) - 1))];
}

int divIndex(float rawValue)
{
    // NaN would survive the clamp below. Infinity takes this way too, so it gives 0 and not 11.
    // Patch assembly swaps non-finite values for the row default beforehand and gets 6 instead.
    if (! std::isfinite(rawValue))
        return 0;
    // Clamping before the truncation gives the same index and keeps the conversion defined.
    return static_cast<int>(std::clamp(rawValue, 0.f, float(divisionBeats.size() - 1)));
}

float hostSkew(const ParamDef& row)
{
    const float c = row.centre;
    // The centre must lie strictly inside: at min the logarithm below would be of 0, and at max it
    // would be 0 and the division would fail.
    if (row.kind != ParamDef::Float || c == 0.f || ! (row.min < c && c < row.max))
        return 1.f;
    // The host control shows the proportion of the range raised to the skew, so this solves
    // proportion^skew = 0.5 for the centre. For cutoff, (800 - 20) / (20000 - 20) is about 0.039
    // and the skew about 0.214.
    return std::log(0.5f) / std::log((c - row.min) / (row.max - row.min));
}

juce::NormalisableRange<float> hostRange(const ParamDef& row)
{
    // The third value is the step size; 0 means that values are not snapped.
    return { row.min, row.max, 0.f, hostSkew(row) };
}

} // namespace orx
