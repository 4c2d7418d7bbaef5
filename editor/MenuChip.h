#pragma once

#include "editor/Chip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

class OrnivaProcessor;

// A chip that shows a prefix and the current choice of a choice parameter, and offers the
// choices in a popup menu.
class MenuChip : public Chip
{
public:
    MenuChip(OrnivaProcessor& proc, const juce::String& id, const juce::String& textPrefix);
    ~MenuChip() override = default;

    // Brings the text up to date: the prefix and the parameter's current choice name.
    void refresh();

    // The popup: one item per choice (id = index + 1), the current one ticked. Empty when the
    // parameter is missing or not a choice.
    juce::PopupMenu choiceMenu() const;

    // A result of that popup: a choice id writes its index in one gesture; 0 does nothing.
    void choose(int result);

    OrnivaProcessor& processor;
    juce::String paramId;
    juce::String prefix;
    juce::RangedAudioParameter* parameter; // null when the tree has no such id


private:
    void openMenu();

    float shownValue = -1.f; // the parameter's 0..1 value the text was made for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuChip)
};

} // namespace orx
