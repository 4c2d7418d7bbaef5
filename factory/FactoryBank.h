#pragma once

#include "engine/Patch.h"

#include <functional>
#include <vector>

namespace orx
{

// One factory sound. A sound that does not play the arpeggiator holds off, mode 0 (UP),
// 1 octave, rate 2 ("1/16"), gate 0.6 and swing 0: the defaults of the same parameters.
struct FactoryPreset
{
    const char* name;                    // unique in the bank; also the host's program name
    const char* category;                // "BASS" ... "ATMOS"
    float bpm;                           // tempo it was voiced at: turns its delay seconds into a division on load
    std::function<kyv::Patch()> make;    // returns the sound's complete patch; called anew on every load
    bool arpOn;
    int arpMode;                         // index into the arpeggiator modes
    int arpOct;
    int arpRate;                         // index into the tempo divisions
    float arpGate;
    float arpSwing;
};

// The 684 factory sounds in bank order, categories in contiguous runs. Built on the first call
// (thread-safe), read-only afterwards; every call returns the same vector.
const std::vector<FactoryPreset>& factoryBank();

} // namespace orx
