#pragma once

#include "processor/FileReplacement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace orx
{

// Writes the app's settings file as the toolkit's settings file writes itself (the same XML), but
// as every file of the instrument is written (see FileReplacement.h): whole or not at all, through
// a link, with the reason of every failure. The toolkit's own write only says that it failed.

// The settings as the toolkit writes them to the file. Taken on the thread that changes them.
juce::MemoryBlock settingsFileBytes(juce::PropertiesFile& settings);

// Writes those bytes as the settings file, making the folders it is in first where they are
// missing, as the toolkit does. Any thread.
FileWrite writeSettingsBytes(const juce::File& settingsFile, const juce::MemoryBlock& bytes);

// The values a settings file in the toolkit's XML holds, as the toolkit reads them; none when the
// bytes are no such file.
std::optional<juce::StringPairArray> settingsValuesIn(const juce::MemoryBlock& bytes);

} // namespace orx
