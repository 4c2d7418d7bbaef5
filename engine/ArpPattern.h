#pragma once

#include <cstdint>
#include <vector>

namespace kyv
{

// A note with the velocity of the key it comes from: an entry of the performer's key lists
// and of the arpeggio list.
struct PlayedKey
{
    int32_t note = 0;
    float vel = 0.f;
};

// The arpeggiator's patterns, numbered as the "arpmode" choices. Any other value plays as `up`.
namespace arp
{
enum Mode : int32_t
{
    up = 0,
    down = 1,
    upDown = 2,
    downUp = 3,
    random = 4,
    asPlayed = 5,
    chord = 6,
    bassChord = 7,
    broken = 8,
};
} // namespace arp

// The lists below are written in place so that a caller with reserved storage plays without
// allocating; they grow only when a list outgrows its reserve.

// Fills `list` with the arpeggio list of the held notes: the notes in ascending order (press
// order for `asPlayed`) with equal neighbours dropped, repeated `octaves` (1..4) octaves up
// without notes above 127, then reordered by the pattern. `scratch` is working storage.
void buildArpList(const std::vector<PlayedKey>& held, int32_t mode, int32_t octaves,
                  std::vector<PlayedKey>& scratch, std::vector<PlayedKey>& list);

// Fills `notes` with what one step plays from the arpeggio list, advancing `index` (the walk
// through the list) or `rng` (the random pattern's generator). Leaves `notes` empty when the
// list is empty. `scratch` is working storage.
void chooseArpNotes(const std::vector<PlayedKey>& list, const std::vector<PlayedKey>& held,
                    int32_t mode, int64_t& index, uint32_t& rng,
                    std::vector<PlayedKey>& scratch, std::vector<PlayedKey>& notes);

// Velocity factor of a step at beat position `pos`: steps in the first half-step after a
// beat are accented, the others softened.
float accentFactor(double pos, float stepBeats, float accent);

// Scales every velocity by the accent factor and clamps it to 0.05..1.
void applyAccent(std::vector<PlayedKey>& notes, double pos, float stepBeats, float accent);

} // namespace kyv
