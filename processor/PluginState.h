#pragma once

#include "processor/Memories.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The plug-in state: one document "ORNIVAX" ("version", "memory", "factory") holding the current
// "SOUND" and a "MEMORIES" element with a copy of every filled memory's document, each marked
// with its "slot". Kept inside the toolkit's binary XML wrapper for processor state.
namespace orx::pluginstate
{

inline const juce::Identifier root { "ORNIVAX" };
inline const juce::Identifier memoriesElement { "MEMORIES" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier memory { "memory" };
inline const juce::Identifier factory { "factory" };
inline const juce::Identifier slot { "slot" };

inline constexpr int formatVersion = 1;

// The wrapper's first four bytes, "VC2!" read as a little-endian number.
inline constexpr juce::uint32 blobMagic = 0x21324356;

// The state document of a current sound, its two indices and the memories.
juce::ValueTree makeDocument(int currentMemory, int currentFactory, const juce::ValueTree& sound,
                             const MemoryBank& memories);

// The document wrapped as the toolkit wraps processor state: magic "VC2!", the text's length,
// the XML on one line, a zero byte.
void writeBlob(const juce::ValueTree& document, juce::MemoryBlock& destData);

// The "ORNIVAX" document in a blob, or an invalid tree when the blob is too short, has another
// magic number or length, holds text the safe reader refuses (SafeXml.h), or holds another root.
juce::ValueTree readBlob(const void* data, int sizeInBytes);

// The memories a state document holds: the children of "MEMORIES" taken as takeMemories takes
// them; all other memories empty.
MemoryBank readMemories(const juce::ValueTree& document);

// Takes the stored copies of memory documents among the children of parent (a state's
// "MEMORIES", a memory-bank file's root) into memories: each child that memorySlotOf places, the
// last one for a memory winning, gives that memory its name (the copy's "name", empty when
// missing) and its document, re-made in this plug-in's own shape (sounddoc::remake) and marked
// with its slot. Whatever a copy carried beyond a sound (unknown attributes and elements,
// nesting, names, size) stays behind, so that every document the memory is written into later
// reads back. Memories no child places are left alone. Returns how many children were placed.
int takeMemories(const juce::ValueTree& parent, MemoryBank& memories);

// The memory that a stored copy of a memory's document belongs to, as the state and the
// memory-bank file store them: its "slot" when the copy is a "SOUND" document and the slot is a
// number 0..15 (truncated toward zero, as every integer in a document is read); otherwise -1.
// A copy that is not a sound would leave a memory that looks filled but recalls nothing.
int memorySlotOf(const juce::ValueTree& copy);

// An index restored from the document, or -1 when it is not a number or lies outside -1..highest.
int readIndex(const juce::ValueTree& document, const juce::Identifier& property, int highest);

} // namespace orx::pluginstate
