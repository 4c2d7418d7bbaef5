#pragma once

#include "engine/Patch.h"
#include "factory/FactoryBank.h"

#include <juce_data_structures/juce_data_structures.h>

namespace orx
{

// The tempo division ("1/32" .. "1/1") nearest to a delay of dlysec seconds at bpm: the beats
// are dlysec x bpm / 60 in single precision; a tie goes to the lower index, a NaN gives 0.
int nearestDelayDivision(float dlysec, float bpm);

// The "PARAMS" tree of a factory patch: every row with a getter reads the patch and is clamped
// to the row's range; the other rows take their defaults; "dlytime" is the division nearest to
// the patch's delay time at the sound's tempo.
juce::ValueTree factoryParams(const kyv::Patch& patch, float soundBpm);

// The whole "SOUND" document of a factory sound: its name and category, the parameters with the
// record's arpeggiator settings, no steps and the chord 0 7 12.
juce::ValueTree factorySoundDocument(const FactoryPreset& preset);

// The patch the engine plays once the sound is loaded, at the sound's own tempo: the record's
// patch read into parameter values as above, then assembled as every audio block assembles it.
kyv::Patch factoryPlayedPatch(const FactoryPreset& preset);

} // namespace orx
