#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orx
{

// The short text of a parameter's current value that the LCD shows beside its name: a choice's
// name, a time in ms or s, a rate in Hz or kHz, a percentage, and so on by the parameter's id.
// `parameter` is the parameter of that id in the processor's tree.
juce::String fmtValue(const juce::String& id, juce::RangedAudioParameter* parameter);

} // namespace orx
