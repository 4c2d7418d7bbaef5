#include "editor/StepGrid.h"

#include "processor/PluginProcessor.h"

namespace orx
{

StepGrid::StepGrid(OrnivaProcessor& proc) : processor(proc) {}

void StepGrid::mouseDown(const juce::MouseEvent&) {}
void StepGrid::mouseDrag(const juce::MouseEvent&) {}

} // namespace orx
