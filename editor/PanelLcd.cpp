#include "editor/Panel.h"

#include "processor/PluginProcessor.h"

namespace orx
{

void Panel::updateLcd() {}
juce::String Panel::targetName(int) const { return {}; }

} // namespace orx
