#include "standalone/WorkWriter.h"

#include "editor/UiText.h"
#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <iostream>
#include <utility>

namespace orx
{

WorkWriter::WorkWriter(juce::PropertiesFile& appSettings, std::function<void()> putState,
                       std::function<void(const juce::String&)> show)
    : settings(appSettings), putStateInSettings(std::move(putState)), showOnLcd(std::move(show))
{
}

void WorkWriter::refuseWrites(const juce::String& why)
{
    refusal = why;
    failure = why;
    std::cerr << "ORNIVA X: the settings file \"" << settings.getFile().getFullPathName() << "\" is left as it is: "
              << why << ". Nothing is written to it while the app runs: the work of this run will not be kept."
              << std::endl;
    showOnLcd(lcdTextForRefusal());
}

bool WorkWriter::writeWork()
{
    putStateInSettings();
    return writeSettings();
}

bool WorkWriter::writeSettings()
{
    if (refusal.isNotEmpty())
        return false;
    const auto written = writeSettingsFile(settings);
    failure = written.failure;
    if (written.ok())
        return true;
    std::cerr << "ORNIVA X: the settings file \"" << settings.getFile().getFullPathName()
              << "\" could not be written: " << written.failure << ". The work is not kept." << std::endl;
    showOnLcd(lcdTextForFailure(written.error));
    return false;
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
