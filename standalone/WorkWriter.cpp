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
bool fileHolds(const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock content;
    return file.getSize() == static_cast<juce::int64>(bytes.getSize()) && file.loadFileAsData(content) && content == bytes;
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
    refusal = why;
    failure = why;
    std::cerr << "ORNIVA X: the settings file \"" << file.getFullPathName() << "\" is left as it is: "
              << why << ". Nothing is written to it while the app runs: the work of this run will not be kept."
              << std::endl;
    lcd.show(lcdTextForRefusal());
}

FileWriteThread::Write WorkWriter::writeOf(Kept kept)
{
    // The bytes are taken here, on the message thread: the settings as they are now.
    return [file = this->file, bytes = settingsFileBytes(settings), kept] {
        if (kept == Kept::unlessTheFileHoldsIt && fileHolds(file, bytes))
            return FileWrite {};
        return writeSettingsBytes(file, bytes);
    };
}

void WorkWriter::writeWork() { handOver(Kept::always); }

void WorkWriter::writeWorkUnlessKept() { handOver(Kept::unlessTheFileHoldsIt); }

void WorkWriter::handOver(Kept kept)
{
    if (refusal.isNotEmpty())
        return;
    putStateInSettings();
    const int number = ++writesTaken;
    disk.writeLater(file, writeOf(kept), [this, number](const FileWrite& result) { written(number, result); });
}

bool WorkWriter::writeWorkNow()
{
    putStateInSettings();
    return writeSettingsNow();
}

bool WorkWriter::writeSettingsNow()
{
    if (refusal.isNotEmpty())
        return false;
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
    if (result.ok())
    {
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
