#include "standalone/DisplayLoss.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace orx
{
namespace
{
std::function<void()> lastWrite;
XIOErrorHandler toolkitHandler = nullptr;

int connectionBroken(::Display* display)
{
    // Another thread's X call may be the one that found it broken: the work is the message
    // thread's, and was written moments ago anyway.
    if (lastWrite && juce::MessageManager::existsAndIsCurrentThread())
        lastWrite();
    return toolkitHandler != nullptr ? toolkitHandler(display) : 0;
}
} // namespace

DisplayLoss::DisplayLoss(std::function<void()> writeWork)
{
    lastWrite = std::move(writeWork);
    toolkitHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler(connectionBroken);
}

DisplayLoss::~DisplayLoss()
{
    juce::X11Symbols::getInstance()->xSetIOErrorHandler(toolkitHandler);
    toolkitHandler = nullptr;
    lastWrite = nullptr;
}

} // namespace orx
