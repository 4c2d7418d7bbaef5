#include "editor/MatrixRow.h"

#include "processor/PluginProcessor.h"

namespace orx
{

MatrixRow::MatrixRow(OrnivaProcessor& proc, int slotIndex)
    : processor(proc),
      index(slotIndex),
      srcId("m" + juce::String(slotIndex + 1) + "src"),
      dstId("m" + juce::String(slotIndex + 1) + "dst"),
      amtId("m" + juce::String(slotIndex + 1) + "amt")
{
}

void MatrixRow::mouseDown(const juce::MouseEvent&) {}
void MatrixRow::mouseDrag(const juce::MouseEvent&) {}
void MatrixRow::mouseUp(const juce::MouseEvent&) {}
void MatrixRow::menu(const juce::String&, const juce::StringArray&) {}
juce::PopupMenu MatrixRow::choiceMenu(const juce::String&, const juce::StringArray&) const { return {}; }
void MatrixRow::choose(const juce::String&, int) {}

} // namespace orx
