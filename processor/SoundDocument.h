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

// The longest name or category a sound keeps, in characters. The LCD shows about two dozen. A
// sound is saved in a file named after it, written first under a temporary name 13 bytes longer
// (plus a number when that name is taken), and a file name holds at most 255 bytes: 56 characters
// of the widest kind (four bytes of UTF-8 each) fit with all that and ".orniva". The 34 names and
// categories of a state (the current sound and 16 memories), up to ten bytes a character as XML
// text, then add no more than 20 KB.
inline constexpr int maxTextLength = 56;

using Steps = std::array<kyv::SeqStep, 64>;

// Everything a sound document holds, as plain values.
struct Contents
{
    juce::String name;
    juce::String category;
    std::array<float, numParams> values {}; // by row
    Steps steps {};
    std::vector<int> chord;
};

// A name or category as every document can carry it: each character that XML 1.0 cannot hold
// (the control characters but tab, line feed and carriage return, U+FFFE and U+FFFF) becomes a
// space, and the text ends after maxTextLength characters. Written any other way, the document
// that holds it would be refused when read back, and with it every sound it holds.
juce::String storableText(const juce::String& text);

// The whole "SOUND" document of the contents, its name and category made storable.
juce::ValueTree make(const Contents& contents);

// What the reader takes from a "SOUND" document: name ("Untitled" when missing) and category
// ("USER") made storable, every row's value (paramValue), the steps (readSteps) and the chord
// (parseIntervals; empty when the document gives none, which leaves a chord as it was when the
// contents are loaded or written again). Values are not yet snapped into their ranges: loading
// does that. The document's type is not checked.
Contents read(const juce::ValueTree& document);

// A document from outside in this plug-in's own shape: make(read(document)). What it holds loads
// exactly as the document would, and written again it stays within what a reader takes, however
// deep, wide or large the document it came from was.
juce::ValueTree remake(const juce::ValueTree& document);

// "SOUND" with name, category (both made storable) and format, no children yet.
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
