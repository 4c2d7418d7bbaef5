#pragma once

#include <cstdint>

namespace kyv
{

// One step of the 64-step sequencer. The step's note is the lowest held note transposed by
// `semis`; the key velocity is not used.
struct SeqStep
{
    int32_t semis = 0;   // semitones added to the lowest held note
    float vel = 0.85f;   // velocity of the step's note, 0..1
    float gate = 0.6f;   // note length in steps; 1 or more holds it until the next note starts
    bool rest = false;   // releases the sounding notes and starts none
    bool tie = false;    // does nothing: the previous note goes on, lengthened by this step

    bool operator==(const SeqStep&) const = default;
};

} // namespace kyv
