#include "editor/MemButton.h"

#include "processor/PluginProcessor.h"

namespace orx
{

MemButton::MemButton(OrnivaProcessor& proc, int memorySlot) : processor(proc), slot(memorySlot) {}

void MemButton::mouseDown(const juce::MouseEvent&) {}
void MemButton::mouseUp(const juce::MouseEvent&) {}
juce::PopupMenu MemButton::menu() const { return {}; }
void MemButton::menuResult(int) {}

} // namespace orx
