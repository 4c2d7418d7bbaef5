/*
 * Puts its own Xlib I/O error handler in front of the one already in place, keeping that one and
 * the act in file-level variables because Xlib passes the handler only the display.
 */
#include "standalone/DisplayLoss.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace orx
{
namespace
{
std::function<void(bool)> lastAct;
XIOErrorHandler toolkitHandler = nullptr;

int connectionBroken(::Display* display)
{
    if (lastAct)
        lastAct(juce::MessageManager::existsAndIsCurrentThread());
    return toolkitHandler != nullptr ? toolkitHandler(display) : 0;
}
} // namespace

DisplayLoss::DisplayLoss(std::function<void(bool)> act)
{
    // Set before the handler goes in, as Xlib may call it from then on.
    lastAct = std::move(act);
    toolkitHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler(connectionBroken);
}

DisplayLoss::~DisplayLoss()
{
    juce::X11Symbols::getInstance()->xSetIOErrorHandler(toolkitHandler);
    toolkitHandler = nullptr;
    lastAct = nullptr;
}

} // namespace orx
