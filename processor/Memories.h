#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace orx
{

// One of the 16 live memories: the sound document stored into it and that sound's name when it
// was stored. An invalid state tree means the memory is empty.
struct MemorySlot
{
    juce::String name;
    juce::ValueTree state;

    bool isFilled() const { return state.isValid(); }
};

inline constexpr int numMemories = 16;
using MemoryBank = std::array<MemorySlot, numMemories>;

// True for 0..15. Taken as unsigned so that negative slots fail too.
inline bool isMemorySlot(int slot) { return static_cast<unsigned>(slot) < static_cast<unsigned>(numMemories); }

// The memory that a step of dir (+1 or -1) from memory current reaches: the first filled one in
// that direction, wrapping around; the sixteenth candidate is current itself. -1 when no memory
// is filled. current must be 0..15.
int steppedMemory(const MemoryBank& memories, int current, int dir);

// The factory index that a step of dir from factory sound current reaches in a bank of
// bankSize sounds, wrapping both ways; with no current factory sound (-1) it is sound 0.
int steppedFactory(int current, int dir, int bankSize);

} // namespace orx
