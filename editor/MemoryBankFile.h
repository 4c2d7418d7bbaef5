#pragma once

#include "processor/FileReplacement.h"
#include "processor/Memories.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The memory-bank file: the 16 memories in one XML file, root "MEMORIES" with one "SOUND" per
// filled memory in slot order, each the memory's stored sound document unchanged plus a "slot"
// attribute (0 for M1). A bank of 16 empty memories is the bare root.
namespace orx::bankfile
{

inline const juce::Identifier memoriesType { "MEMORIES" };
inline const juce::Identifier slot { "slot" };
inline const juce::String extension { "ornivabank" };

// The file a bank is written to: the chosen one with its extension replaced by ".ornivabank",
// or given it when it has none.
juce::File target(const juce::File& chosen);

// The bank as a tree: copies of the filled memories' documents, each with its "slot". The
// memories themselves are not changed.
juce::ValueTree make(const MemoryBank& memories);

// Writes make(memories) as the toolkit's XML text (XmlElement::writeTo with its default format,
// as banks have always been written) through replaceFileContent: the file, or the one a link at
// it points to, is replaced whole or left as it was, and a failure says why.
FileWrite write(const MemoryBank& memories, const juce::File& file);

// Reads a bank file into the memories: each "SOUND" child with a "slot" of 0..15 replaces that
// memory as the plug-in state places and takes the same copies (pluginstate::takeMemories: the
// name from its "name", the document re-made in this plug-in's own shape), a later child for the
// same slot winning; other children and other memories are left alone. A file that cannot be
// read, that the safe document reader refuses (SafeXml.h: too large, not UTF-8, a document type,
// beyond its limits) or whose root is not "MEMORIES" changes nothing and gives nothing;
// otherwise the number of children taken.
std::optional<int> read(const juce::File& file, MemoryBank& memories);

} // namespace orx::bankfile
