#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace orx
{

// Writes the app's settings file as the toolkit's settings file writes itself (the same XML, into
// a temporary file beside it that then takes its place in one rename), but says why a write
// failed: the toolkit's own write only says that it did.
//
// The temporary file has the toolkit's temporary name for the settings file ("<name>_temp<hex
// digits><extension>") and is locked while it is written, so that a start of the app can tell one
// that an interrupted write left behind (see removeLeftOverTemporaryFiles) from one another copy
// of the app is writing now.
//
// How a write went: when it failed, the reason in words ("No space left on device", "/home/x/.config
// is a file, not a folder") and the system's error number behind it; the settings file is then as
// it was before.
struct SettingsWrite
{
    juce::String failure;
    int error = 0;

    bool ok() const { return failure.isEmpty(); }
};

SettingsWrite writeSettingsFile(juce::PropertiesFile& settings);

// The settings as the toolkit writes them to the file.
juce::MemoryBlock settingsFileBytes(juce::PropertiesFile& settings);

// True when a file beside the settings file has the name of one of its temporary files.
bool isTemporaryFileOf(const juce::File& settings, const juce::File& candidate);

// Removes the temporary files beside the settings file that no write holds any more: what a write
// the app did not finish (killed, the machine stopped) left behind. Returns how many it removed.
int removeLeftOverTemporaryFiles(const juce::File& settings);

} // namespace orx
