#pragma once

#include "engine/Patch.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace orx
{

// One automatable parameter. Rows that stand for a patch field carry a getter and a setter;
// the others (delay division, performer, macros) leave both empty, so callers test them first.
struct ParamDef
{
    enum Kind : int32_t { Float = 0, Int = 1, Bool = 2, Choice = 3 };

    const char* id = "";        // lives as long as the program
    const char* name = "";      // display name, same lifetime
    int32_t kind = Float;
    float min = 0.f;
    float max = 1.f;            // choice rows: number of choices - 1
    float def = 0.f;            // choice rows: default index; bool rows: 1 or 0
    float centre = 0.f;         // float rows: value at mid travel of the host control; 0 = linear
    juce::StringArray choices;  // only choice rows
    std::function<float(const kyv::Patch&)> get;
    std::function<void(kyv::Patch&, float)> set;  // a non-finite value stores the row default
};

inline constexpr int numParams = 139;

// Rows that the processor and patch assembly read by position. A row's index is also its host
// parameter index and the number by which the controller maps name it.
namespace rows
{
inline constexpr int dlytime = 75;
inline constexpr int arpon = 117;
inline constexpr int arpmode = 118;
inline constexpr int arpoct = 119;
inline constexpr int arprate = 120;
inline constexpr int arpgate = 121;
inline constexpr int arpswing = 122;
inline constexpr int arplatch = 123;
inline constexpr int arpaccent = 124;
inline constexpr int seqon = 125;
inline constexpr int seqlen = 126;
inline constexpr int seqrate = 127;
inline constexpr int seqswing = 128;
inline constexpr int chordon = 129;
inline constexpr int mac1 = 130;  // "mac1" .. "mac8" follow in order
inline constexpr int numMacros = 8;
inline constexpr int pglide = 138;
} // namespace rows

// The table, built on the first call (thread-safe), read-only afterwards and never destroyed, so
// that a block assembled while the process exits still reads it.
const std::vector<ParamDef>& defs();

// Builds the rows in table order; only defs() needs to call it.
std::vector<ParamDef> buildDefs();

// Row of the parameter with this id, or -1. A linear search: look rows up once, off the
// audio path, or use the constants in orx::rows.
int paramIndex(const char* id);

// The shared choice lists, built on first use.
const juce::StringArray& syncNames();
const juce::StringArray& divNames();
const juce::StringArray& modSrcNames();
const juce::StringArray& modDstNames();

// Length in beats of tempo division `index` ("1/32" .. "1/1"); the index is clamped to 0..11.
float divBeats(int index);

// Tempo-division index of a raw parameter value: truncated toward zero, clamped to 0..11
// (a host automating the normalised value can leave a fraction, or a non-finite value gives 0).
int divIndex(float rawValue);

// Skew of a float row's host range: the centre sits at mid travel when it lies strictly inside
// the range; a centre of 0 (and any other row) is linear.
float hostSkew(const ParamDef& row);

// The host parameter's range of a float row: min..max, continuous, skewed by hostSkew.
juce::NormalisableRange<float> hostRange(const ParamDef& row);

} // namespace orx
