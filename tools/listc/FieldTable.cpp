/*
 * Looks up the words a sound line may use: a field name leads to a Field record, whose kind tells
 * the reader how to parse the value, and a choice name leads to the integer stored in the patch.
 * The table is built from the members of kyv::Patch themselves, so names and kinds follow the
 * struct. Choice lists are spans over name arrays, and the records point at those lists. All of it
 * is constant data at namespace scope, so the pointers and references handed out stay valid while
 * the program runs.
 */
#include "tools/listc/FieldTable.h"

#include "engine/Patch.h"
#include "engine/WaveBank.h"
#include "processor/ChoiceNames.h"

#include <array>

namespace listc
{
namespace
{

// The front panel labels its filter, LFO and arpeggiator chips with shorter names than the
// parameters use.
constexpr std::array<const char*, 6> ftypeChips { "LADDER", "JUPITER", "JUNO", "LP", "HP", "BP" };
// Matched by position with orx::choice::lfoWave: SQR is at index 3, so it stores 3 and must stand
// for that list's fourth entry.
constexpr std::array<const char*, 5> lfoWaveChips { "SIN", "TRI", "SAW", "SQR", "S&H" };
constexpr std::array<const char*, 9> arpModeChips {
    "UP", "DOWN", "UP/DN", "DN/UP", "RANDOM", "PLAYED", "CHORD", "BASS+CHD", "BROKEN"
};

// Oscillator 2 has no supersaw: its three choices are stored as the engine's mode codes.
constexpr std::array<int32_t, 3> o2modeCodes { 0, 2, 3 };

const Choices o1modeChoices { orx::choice::o1mode, {}, {} };
// With codes given, the second choice stores 2 and the third stores 3, instead of their positions
// 1 and 2.
const Choices o2modeChoices { orx::choice::o2mode, {}, o2modeCodes };
const Choices ftypeChoices { orx::choice::ftype, ftypeChips, {} };
const Choices lfoWaveChoices { orx::choice::lfoWave, lfoWaveChips, {} };
const Choices chorusChoices { orx::choice::chorus, {}, {} };
const Choices wheelChoices { orx::choice::wheeldst, {}, {} };
const Choices syncChoices { orx::choice::sync, {}, {} };
const Choices tableChoices { kyv::waveTableNames, {}, {} };
const Choices modSrcChoices { orx::choice::modSrc, {}, {} };
const Choices modDstChoices { orx::choice::modDst, {}, {} };
const Choices arpModeChoices { orx::choice::arpmode, arpModeChips, {} };
const Choices divisionChoices { orx::choice::division, {}, {} };

// The kind follows from the member's type, so a field missing from the patch, or of another
// type, does not compile.
constexpr Field field(const char* name, float kyv::Patch::*) { return { name, FieldKind::Float, nullptr }; }
constexpr Field field(const char* name, bool kyv::Patch::*) { return { name, FieldKind::Bool, nullptr }; }
constexpr Field field(const char* name, int32_t kyv::Patch::*) { return { name, FieldKind::Int, nullptr }; }
// Chosen when a list is passed as well. The record keeps the list's address, so the list must
// outlive the table.
constexpr Field field(const char* name, int32_t kyv::Patch::*, const Choices& choices)
{
    return { name, FieldKind::Choice, &choices };
}

// LISTC_FIELD(cutoff) becomes field("cutoff", &kyv::Patch::cutoff), and the member's type picks
// the overload. __VA_OPT__ adds the comma only when a choice list follows.
#define LISTC_FIELD(member, ...) field(#member, &kyv::Patch::member __VA_OPT__(, ) __VA_ARGS__)

// The length is deduced from the entries, and their order has no effect because lookup goes by
// name. An int32_t member listed without choices is read as a plain whole number, so choice names
// would be refused for it.
const std::array fields {
    LISTC_FIELD(o1shape), LISTC_FIELD(o2shape), LISTC_FIELD(o1oct), LISTC_FIELD(o2oct),
    LISTC_FIELD(o2semi), LISTC_FIELD(o2fine), LISTC_FIELD(o1lvl), LISTC_FIELD(o2lvl),
    LISTC_FIELD(sub), LISTC_FIELD(noise), LISTC_FIELD(suboct), LISTC_FIELD(sync),
    LISTC_FIELD(xmod), LISTC_FIELD(ring), LISTC_FIELD(supersaw), LISTC_FIELD(ssdet),
    LISTC_FIELD(ssmix), LISTC_FIELD(o1mode, o1modeChoices), LISTC_FIELD(o2mode, o2modeChoices),
    LISTC_FIELD(fm1ratio), LISTC_FIELD(fm1index), LISTC_FIELD(fm1fb), LISTC_FIELD(fm2ratio),
    LISTC_FIELD(fm2index), LISTC_FIELD(fm2fb), LISTC_FIELD(wt1table, tableChoices),
    LISTC_FIELD(wt2table, tableChoices), LISTC_FIELD(wt1pos), LISTC_FIELD(wt2pos),
    LISTC_FIELD(pwm), LISTC_FIELD(pwmrate), LISTC_FIELD(o2env), LISTC_FIELD(keysync),
    LISTC_FIELD(penv), LISTC_FIELD(penvt), LISTC_FIELD(feedback), LISTC_FIELD(ftype, ftypeChoices),
    LISTC_FIELD(poles), LISTC_FIELD(cutoff), LISTC_FIELD(res), LISTC_FIELD(drive),
    LISTC_FIELD(keytrack), LISTC_FIELD(envamt), LISTC_FIELD(hpf), LISTC_FIELD(veltof),
    LISTC_FIELD(fa), LISTC_FIELD(fd), LISTC_FIELD(fs), LISTC_FIELD(fr), LISTC_FIELD(floop),
    LISTC_FIELD(aa), LISTC_FIELD(ad), LISTC_FIELD(as), LISTC_FIELD(ar), LISTC_FIELD(veltoa),
    LISTC_FIELD(vibrate), LISTC_FIELD(vibdepth), LISTC_FIELD(vibdelay), LISTC_FIELD(lfo1filt),
    LISTC_FIELD(lfo1rate), LISTC_FIELD(lfo1wave, lfoWaveChoices), LISTC_FIELD(lfo2rate),
    LISTC_FIELD(lfo2wave, lfoWaveChoices), LISTC_FIELD(bend), LISTC_FIELD(glide),
    LISTC_FIELD(mono), LISTC_FIELD(legato), LISTC_FIELD(pglide), LISTC_FIELD(unison),
    LISTC_FIELD(unidet), LISTC_FIELD(drift), LISTC_FIELD(mdrive), LISTC_FIELD(chorus, chorusChoices),
    LISTC_FIELD(dlymix), LISTC_FIELD(dlysec), LISTC_FIELD(dlyfb), LISTC_FIELD(revmix),
    LISTC_FIELD(revsize), LISTC_FIELD(motrate), LISTC_FIELD(motdepth), LISTC_FIELD(warmth),
    LISTC_FIELD(air), LISTC_FIELD(unispread), LISTC_FIELD(volume),
    LISTC_FIELD(wheeldst, wheelChoices), LISTC_FIELD(wheelamt), LISTC_FIELD(lfo1sync, syncChoices),
    LISTC_FIELD(lfo2sync, syncChoices), LISTC_FIELD(wind), LISTC_FIELD(windtone),
    LISTC_FIELD(windmove), LISTC_FIELD(windsync, syncChoices), LISTC_FIELD(rvsmix),
    LISTC_FIELD(rvsfb), LISTC_FIELD(rvstime, syncChoices),
};

#undef LISTC_FIELD

} // namespace

const Field* findField(std::string_view name)
{
    for (const Field& f : fields)
        if (name == f.name)
            return &f;
    return nullptr;
}

// For ftype, "JUNO" is chip 2 and there are no codes, so the result is 2. The chip list may be
// empty, hence its bounds check; codes that are not empty need an entry for each name, as they are
// indexed without one.
std::optional<int32_t> choiceValue(const Choices& choices, std::string_view name)
{
    for (size_t i = 0; i < choices.names.size(); ++i)
    {
        const bool chipMatch = i < choices.chipNames.size() && name == choices.chipNames[i];
        if (name == choices.names[i] || chipMatch)
            return choices.codes.empty() ? static_cast<int32_t>(i) : choices.codes[i];
    }
    return std::nullopt;
}

// Modulation slots and the arpeggiator have no row in the table, so the list reader reaches their
// choices through these.
const Choices& modSources() { return modSrcChoices; }
const Choices& modDestinations() { return modDstChoices; }
const Choices& arpModes() { return arpModeChoices; }
const Choices& divisions() { return divisionChoices; }

} // namespace listc
