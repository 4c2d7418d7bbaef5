/*
 * Checks DISPLAY, then has the toolkit open its connection, and names the value it found when that
 * fails.
 */
#include "standalone/DisplayNeeded.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace orx
{

bool openDisplayOrSayWhyNot(const juce::String& appName)
{
    // getenv gives null for an unset variable, which becomes an empty string, so unset and empty
    // count alike.
    const juce::String displayName(std::getenv("DISPLAY"));
    if (displayName.isNotEmpty() && juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
        return true;
    const auto which =
        displayName.isEmpty() ? juce::String("DISPLAY is not set") : "DISPLAY is " + displayName.quoted();
    std::fprintf(stderr, "%s needs an X display to run: none could be opened (%s).\n", appName.toRawUTF8(),
                 which.toRawUTF8());
    return false;
}

} // namespace orx
