#include "editor/Panel.h"

#include "processor/PluginProcessor.h"

namespace orx
{

void Panel::buildAdvanced() {}

} // namespace orx
