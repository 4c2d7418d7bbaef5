#include "editor/Panel.h"

#include "processor/PluginProcessor.h"

namespace orx
{

void Panel::timerCallback() {}
void Panel::updateOscSlots() {}
void Panel::refreshChips() {}
void Panel::updateNeon() {}

} // namespace orx
