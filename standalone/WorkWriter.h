#pragma once

#include "standalone/FileWriteThread.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace orx
{

// Puts the musician's work into the app's settings file, and never fails without a word.
//
// Every write puts the processor's state into the settings and writes the whole file (see
// SettingsWriter), whatever was written before: two copies of the app share one file, and the one
// that writes last must find all of its own work there. The bytes are taken at once; the app's
// file thread writes them, so that the panel never waits on the disk. A write that fails is said
// each time, on standard error with the file and the reason, and on the LCD in the panel's
// language, until a later write goes through; the app asks before a quit loses the work (see
// lastFailure).
//
// A copy of the app that changed nothing of the work since its start writes nothing after the
// start's own write: another copy may have written its work into the shared file since, and an
// idle copy's quit must not put its start state over it (nor over a file the musician put back).
// The work is every setting but the window's place. Once a copy changed something, every write
// of it goes through, so that the copy closed last wins.
//
// A write that lands is told as landed, even where the folder could not be flushed after it; a
// write that fails while the file already holds this very work (an earlier write of the same work
// landed) keeps the work all the same, and is said as such.
//
// When the app found its settings file unusable as it started (see SettingsCheck), every write is
// refused for the whole run and counts as failed: the file is left as it was.
//
// Message thread.
class WorkWriter
{
public:
    struct Lcd
    {
        std::function<void(const juce::String&)> show;     // a text that stands until the musician acts
        std::function<void(const juce::String&)> withdraw; // that text, no longer so
    };

    // settingsFile: the file written and named in every message (the settings object may have
    // read nothing from it; see SettingsCheck). putStateInSettings: the processor's state into
    // the settings' "filterState".
    WorkWriter(juce::PropertiesFile& settings, const juce::File& settingsFile, FileWriteThread& disk,
               std::function<void()> putStateInSettings, Lcd lcd);

    // Refuses every write from now on: the settings file may not be written in this run, why.
    void refuseWrites(const juce::String& why);

    // The state into the settings, and the settings handed to the file thread (unless this copy
    // changed nothing since its start).
    void writeWork();
    // The same as the app starts: written only when the file does not hold these very bytes (the
    // file is not touched while nothing changed, a link's target and its time included). What it
    // holds then is the work this copy starts from.
    void writeWorkUnlessKept();
    // The state into the settings and the settings onto the disk now, once the write in flight is
    // done (unless this copy changed nothing since its start): a quit's last write. False when the
    // file does not hold the work (said as any failure is).
    bool writeWorkNow();
    // The settings onto the disk as they are (once the processor is gone), now, on the same terms.
    bool writeSettingsNow();

    // Why the last write failed, in words; empty when it went through (or none was made yet).
    const juce::String& lastFailure() const { return failure; }

    // The LCD's text for a write that failed with this system error (0: no error number).
    static juce::String lcdTextForFailure(int error);
    // The LCD's text for a settings file that the app may not write in this run.
    static juce::String lcdTextForRefusal();

private:
    enum class Kept
    {
        always,
        unlessTheFileHoldsIt,
    };
    void handOver(Kept kept);
    FileWriteThread::Write writeOf(Kept kept);
    void written(int number, const FileWrite& result);
    juce::StringPairArray workNow() const;
    bool nothingNewToWrite();

    juce::PropertiesFile& settings;
    const juce::File file;
    FileWriteThread& disk;
    std::function<void()> putStateInSettings;
    Lcd lcd;
    juce::String refusal;
    juce::String failure;
    juce::String failureShown; // on the LCD, until a write goes through
    // Writes in the order they were taken: a result told late never stands for a newer write's.
    int writesTaken = 0;
    int lastWriteTold = 0;
    // The work as the start left it, whether the start's write put it in the file, and whether this
    // copy has changed it since.
    juce::StringPairArray startWork;
    int startWrite = 0;
    bool startKept = false;
    bool changedSinceStart = false;
};

} // namespace orx
