#pragma once

#include "editor/Chip.h"
#include "editor/ParameterWrite.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

// A row of chips for one choice (or small int) parameter: chip i stands for the value offset + i
// and is lit while the parameter holds it.
class ChoiceChips : public juce::Component
{
public:
    ChoiceChips(juce::AudioProcessorValueTreeState& tree, const juce::String& id, const juce::StringArray& labels,
                int valueOffset);
    ~ChoiceChips() override = default;

    void resized() override;

    // Lights the chip of the parameter's current value (rounded), repainting only changed chips.
    void updateLit();

    // Chip i's click: writes offset + i in one gesture, then lights the row.
    void choose(int i);

    int chipHeight = 25;
    bool equalWidths = false;
    juce::OwnedArray<Chip> chips;
    juce::AudioProcessorValueTreeState& apvts;
    juce::String paramId;
    ValueCell cell;
    int offset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChoiceChips)
};

} // namespace orx
