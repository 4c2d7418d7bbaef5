#pragma once

#include "engine/SeqStep.h"
#include "processor/ParamTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

// The sound document: the one serial form of a sound. A tree "SOUND" ("name", "category",
// "format") with the children "PARAMS" (one double per parameter row, named by the row's id),
// "SEQ" (64 "STEP" children) and "CHORD" ("intervals", decimal numbers joined by spaces).
// A tree kept in memory holds typed values; one parsed from XML holds strings; both read alike.
namespace orx::sounddoc
{

inline const juce::Identifier sound { "SOUND" };
inline const juce::Identifier params { "PARAMS" };
inline const juce::Identifier seq { "SEQ" };
inline const juce::Identifier step { "STEP" };
inline const juce::Identifier chord { "CHORD" };

inline const juce::Identifier name { "name" };
inline const juce::Identifier category { "category" };
inline const juce::Identifier format { "format" };
inline const juce::Identifier intervals { "intervals" };

inline constexpr int formatVersion = 1;
inline constexpr int maxChordIntervals = 16;
inline constexpr int maxIntervalSemis = 36;

using Steps = std::array<kyv::SeqStep, 64>;

// Everything a sound document holds, as plain values.
struct Contents
{
    juce::String name;
    juce::String category;
    std::array<float, numParams> values {}; // by row
    Steps steps {};
    std::vector<int> chord;

    bool operator==(const Contents&) const = default;
};

// The whole "SOUND" document of the contents.
juce::ValueTree make(const Contents& contents);

// "SOUND" with name, category and format, no children yet.
juce::ValueTree makeSound(const juce::String& soundName, const juce::String& soundCategory);

// "PARAMS" with values[row] (widened to double) under each row's id, in row order.
juce::ValueTree makeParams(const std::array<float, numParams>& values);

// "SEQ" with one "STEP" per step.
juce::ValueTree makeSeq(const Steps& steps);

// "CHORD" holding the intervals as text.
juce::ValueTree makeChord(const std::vector<int>& chordIntervals);

// "0 7 12": each interval in decimal, joined by single spaces; empty list, empty text.
juce::String intervalsText(const std::vector<int>& chordIntervals);

// The value a document gives a row: its property in params narrowed to float, or the row's
// default when the property is missing or its value is not a finite number (text that is not a
// number included: a typo must not read as 0).
float paramValue(const juce::ValueTree& paramsTree, const ParamDef& row);

// Steps read from "SEQ": all steps reset first; every child with an "i" of 0..63 overwrites its
// step, later children winning. A missing or invalid seqTree leaves all steps reset. A value that
// is not a finite number reads as missing: an index that is not a number skips the child, and
// semis, velocity or gate take that field's default.
Steps readSteps(const juce::ValueTree& seqTree);

// Up to 16 intervals from an "intervals" text: split at spaces, empty tokens skipped, each token
// read as its leading integer, clamped to -36..36. A token that does not begin with a number is
// skipped, so a text without any number leaves the chord as it was.
std::vector<int> parseIntervals(const juce::String& text);

} // namespace orx::sounddoc
