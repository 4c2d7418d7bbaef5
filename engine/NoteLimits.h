#pragma once

// How many notes the lists that follow the keys must hold, so that the audio thread never grows
// one. Everything one keyboard can do fits: all of its keys down at once, each playing a chord of
// the most intervals the chord memory keeps. Streams beyond that (a key struck again and again
// without a release, notes latched without end) are bounded where they enter, as each list says.
namespace kyv::noteLimits
{

// Keys down at once: every key of a keyboard.
inline constexpr int keys = 128;

// Notes one key plays through the chord memory.
inline constexpr int chordNotes = 16;

// Notes all keys down play directly, or that the arpeggiator or sequencer holds.
inline constexpr int keyNotes = keys * chordNotes;

// Notes one arpeggiator step plays at most: every distinct note over four octaves.
inline constexpr int stepNotes = 4 * keys;

// Notes started on the engines and not yet stopped: the direct notes, and the new and the old
// notes of a step while they overlap.
inline constexpr int engineNotes = keyNotes + 2 * stepNotes;

} // namespace kyv::noteLimits
