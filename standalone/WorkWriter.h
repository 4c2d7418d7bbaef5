#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace orx
{

// Puts the musician's work into the app's settings file, and never fails without a word.
//
// Every write puts the processor's state into the settings and writes the whole file (see
// SettingsWriter), whatever was written before: two copies of the app share one file, and the one
// that writes last must find all of its own work there. A write that fails is said each time, on
// standard error with the file and the reason, and on the LCD in the panel's language; the app
// asks before a quit loses the work (see lastFailure).
//
// When the app found its settings file unusable as it started (see SettingsCheck), every write is
// refused for the whole run and counts as failed: the file is left as it was.
//
// Message thread.
class WorkWriter
{
public:
    // putStateInSettings: the processor's state into the settings' "filterState".
    // showOnLcd: says a text on the panel's LCD until the musician acts.
    WorkWriter(juce::PropertiesFile& settings, std::function<void()> putStateInSettings,
               std::function<void(const juce::String&)> showOnLcd);

    // Refuses every write from now on: the settings file may not be written in this run, why.
    void refuseWrites(const juce::String& why);

    // The state into the settings and the settings onto the disk; false when that failed.
    bool writeWork();
    // The settings onto the disk as they are (once the processor is gone); false when that failed.
    bool writeSettings();

    // Why the last write failed, in words; empty when it succeeded (or none was made yet).
    const juce::String& lastFailure() const { return failure; }

    // The LCD's text for a write that failed with this system error (0: no error number).
    static juce::String lcdTextForFailure(int error);
    // The LCD's text for a settings file that the app may not write in this run.
    static juce::String lcdTextForRefusal();

private:
    juce::PropertiesFile& settings;
    std::function<void()> putStateInSettings;
    std::function<void(const juce::String&)> showOnLcd;
    juce::String refusal;
    juce::String failure;
};

} // namespace orx
