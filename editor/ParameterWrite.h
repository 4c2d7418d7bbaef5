#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orx
{

// Writes a plain value to a parameter (converted to its 0..1 range) and notifies the host and
// the listeners, inside one change gesture. A missing parameter does nothing.
inline void writeInGesture(juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    parameter->endChangeGesture();
}

// The same without a gesture, for writes that belong to a gesture already open.
inline void writeValue(juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// The parameter tree's current plain value of an id; 0 when the tree has no such id.
inline float rawValue(const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* cell = tree.getRawParameterValue(id);
    return cell != nullptr ? cell->load() : 0.f;
}

// A value cell of the tree, looked up once by id (a map of strings) for code that reads it on
// every refresh tick.
using ValueCell = const std::atomic<float>*;

// A cell's current plain value; 0 for a null cell (an id the tree does not have).
inline float cellValue(ValueCell cell) { return cell != nullptr ? cell->load() : 0.f; }

} // namespace orx
