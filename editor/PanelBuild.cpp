#include "editor/Panel.h"

#include "processor/PluginProcessor.h"

namespace orx
{

void Panel::build() {}

} // namespace orx
