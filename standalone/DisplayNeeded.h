#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// The app's window needs an X display. Where none can be opened (DISPLAY not set, or naming no
// server that answers), the toolkit crashes making the window or never gets that far: the app
// says so instead, and ends.
//
// Opens the toolkit's connection to the display DISPLAY names, before anything else the app
// makes; false, after saying on standard error that appName needs an X display, when there is
// none. An unset DISPLAY is no display, as for any X program: the toolkit alone would try ":0",
// which may be a screen other than the user's.
bool openDisplayOrSayWhyNot(const juce::String& appName);

} // namespace orx
