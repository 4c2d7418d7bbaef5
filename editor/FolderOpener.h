#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// Opens a folder in the desktop's file browser: starts xdg-open with the folder's path as its one
// argument, never through a shell, so no character of the path can change what runs.
// Message thread only. A missing xdg-open is not reported.
void openInFileBrowser(const juce::File& folder);

} // namespace orx
