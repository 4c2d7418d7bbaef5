#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// Opens a folder in the desktop's file browser: starts xdg-open, found on PATH, with the folder's
// path as its one argument, never through a shell, so no character of the path can change what
// runs. False when no xdg-open is on PATH or it could not be started; what xdg-open itself then
// does is not waited for. Message thread only.
bool openInFileBrowser(const juce::File& folder);

} // namespace orx
