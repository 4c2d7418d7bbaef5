#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace orx
{

// A settings file the toolkit cannot read (cut short by a full disk or a sync tool, or not the
// toolkit's XML at all) would be read as empty, and the app's next write would take its place:
// the sound and the memories it held would be gone. Called before anything reads or writes the
// settings, this puts such a file aside, beside it, as "<name>.unreadable" (or "-2", "-3" and so
// on after it: a file put aside before is never written over), so that the app starts on its
// defaults and writes a fresh file. Returns the file put aside; none when the settings were
// readable or absent.
juce::File putAsideUnreadableSettings(const juce::File& settings, const juce::PropertiesFile::Options& options);

} // namespace orx
