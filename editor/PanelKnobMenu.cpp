#include "editor/Panel.h"

#include "processor/PluginProcessor.h"

namespace orx
{

void Panel::mouseDown(const juce::MouseEvent&) {}

} // namespace orx
