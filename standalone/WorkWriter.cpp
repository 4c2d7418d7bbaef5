/*
 * Takes a snapshot of the settings on the message thread, turns it into a self-contained write for
 * the file thread, and judges the result once it is told. Unless writes are refused, the
 * processor's state goes into the settings before they are compared with the start's, since the
 * comparison sees only the settings object. Writes carry rising numbers, by which the newest
 * result told decides the failure and the LCD.
 */
#include "standalone/WorkWriter.h"

#include "editor/UiText.h"
#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <iostream>
#include <utility>

namespace orx
{
namespace
{
// The largest settings file read back to see whether it holds the work: far larger than any the
// app writes.
constexpr juce::int64 largestSettingsRead = 64 * 1024 * 1024;

bool fileHolds(const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock content;
    return file.getSize() == static_cast<juce::int64>(bytes.getSize()) && file.loadFileAsData(content) && content == bytes;
}

// The window's place is the settings' only value that is no work of the musician's.
juce::StringPairArray workIn(const juce::StringPairArray& values)
{
    juce::StringPairArray work;
    for (int i = 0; i < values.size(); ++i)
        if (const auto& key = values.getAllKeys()[i]; key != "windowX" && key != "windowY")
            work.set(key, values.getAllValues()[i]);
    return work;
}

// True when the settings file (a regular file, behind any links) holds this work.
bool fileHoldsTheWork(const juce::File& file, const juce::StringPairArray& work)
{
    // Links are followed first, so the checks below judge the target. A file of exactly 67,108,864
    // bytes is still read; one byte more counts as not holding the work.
    const auto behind = fileBehindLinks(file);
    if (!behind.problem.ok() || !behind.file.existsAsFile() || behind.file.getSize() > largestSettingsRead)
        return false;
    juce::MemoryBlock content;
    if (!behind.file.loadFileAsData(content))
        return false;
    // Values are compared, not bytes: a file that differs only in windowX or windowY still holds
    // the work.
    const auto values = settingsValuesIn(content);
    return values.has_value() && workIn(*values) == work;
}
} // namespace

WorkWriter::WorkWriter(juce::PropertiesFile& appSettings, const juce::File& settingsFile, FileWriteThread& fileThread,
                       std::function<void()> putState, Lcd panelLcd)
    : settings(appSettings), file(settingsFile), disk(fileThread), putStateInSettings(std::move(putState)),
      lcd(std::move(panelLcd))
{
}

void WorkWriter::refuseWrites(const juce::String& why)
{
    // Nothing clears refusal, so it lasts as long as this object. The text shown below is not kept
    // in failureShown, so a later result does not withdraw it.
    refusal = why;
    failure = why;
    std::cerr << "ORNIVA X: the settings file \"" << file.getFullPathName() << "\" is left as it is: "
              << why << ". Nothing is written to it while the app runs: the work of this run will not be kept."
              << std::endl;
    lcd.show(lcdTextForRefusal());
}

// The closure owns copies of all it needs and touches neither this object nor the settings, so
// later edits cannot alter a write already handed over.
FileWriteThread::Write WorkWriter::writeOf(Kept kept)
{
    // The bytes are taken here, on the message thread: the settings as they are now.
    return [file = this->file, bytes = settingsFileBytes(settings), work = workNow(), kept] {
        if (kept == Kept::unlessTheFileHoldsIt && fileHolds(file, bytes))
            return FileWrite {};
        auto result = writeSettingsBytes(file, bytes);
        if (result.ok() || !fileHoldsTheWork(file, work))
            return result;
        // An earlier write of this very work landed: the work is kept all the same.
        std::cerr << "ORNIVA X: the settings file \"" << file.getFullPathName() << "\" could not be written again ("
                  << result.failure << "), but it holds this work already. The work is kept." << std::endl;
        return FileWrite {};
    };
}

juce::StringPairArray WorkWriter::workNow() const
{
    // getAllProperties gives a reference to the live values, so the lock has to last until workIn
    // has copied them.
    const juce::ScopedLock lock(settings.getLock());
    return workIn(settings.getAllProperties());
}

bool WorkWriter::nothingNewToWrite()
{
    // Once true this stays true: if a value goes from 1 to 2, is written, and returns to 1, the
    // file still holds 2, so the 1 must be written too.
    changedSinceStart = changedSinceStart || workNow() != startWork;
    // A start write that failed or has not been told yet leaves startKept false, so the next write
    // goes through even with no change.
    return !changedSinceStart && startKept && failure.isEmpty();
}

void WorkWriter::writeWork()
{
    if (refusal.isNotEmpty())
        return;
    putStateInSettings();
    if (!nothingNewToWrite())
        handOver(Kept::always);
}

void WorkWriter::writeWorkUnlessKept()
{
    if (refusal.isNotEmpty())
        return;
    putStateInSettings();
    startWork = workNow();
    handOver(Kept::unlessTheFileHoldsIt);
    // handOver has just raised writesTaken, so this is the start write's own number, by which
    // written recognises it.
    startWrite = writesTaken;
}

void WorkWriter::handOver(Kept kept)
{
    const int number = ++writesTaken;
    disk.writeLater(file, writeOf(kept), [this, number](const FileWrite& result) { written(number, result); });
}

bool WorkWriter::writeWorkNow()
{
    if (refusal.isEmpty())
        putStateInSettings();
    return writeSettingsNow();
}

bool WorkWriter::writeSettingsNow()
{
    if (refusal.isNotEmpty())
        return false;
    if (nothingNewToWrite())
        return true;
    // The result is told at once under the newest number: if write 3 is told only after write 4
    // finishes here, written drops 3.
    const int number = ++writesTaken;
    written(number, disk.writeNow(file, writeOf(Kept::always)));
    return failure.isEmpty();
}

void WorkWriter::written(int number, const FileWrite& result)
{
    if (number < lastWriteTold)
        return;
    lastWriteTold = number;
    failure = result.failure;
    if (number == startWrite && result.ok())
        startKept = true;
    if (result.ok())
    {
        // The exchange empties failureShown before withdraw runs, so the next success does not
        // withdraw the same text again.
        if (failureShown.isNotEmpty())
            lcd.withdraw(std::exchange(failureShown, {}));
        return;
    }
    std::cerr << "ORNIVA X: the settings file \"" << file.getFullPathName()
              << "\" could not be written: " << result.failure << ". The work is not kept." << std::endl;
    failureShown = lcdTextForFailure(result.error);
    lcd.show(failureShown);
}

juce::String WorkWriter::lcdTextForFailure(int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT: return utf8("AJUSTES NÃO GRAVADOS: DISCO CHEIO");
        case EACCES:
        case EPERM:
        case EROFS: return utf8("AJUSTES NÃO GRAVADOS: SEM PERMISSÃO");
        case ENOTDIR:
        case EISDIR: return utf8("AJUSTES NÃO GRAVADOS: CAMINHO OCUPADO");
        default: return utf8("AJUSTES NÃO GRAVADOS");
    }
}

juce::String WorkWriter::lcdTextForRefusal() { return utf8("AJUSTES NÃO LIDOS: NADA SERÁ GRAVADO"); }

} // namespace orx
