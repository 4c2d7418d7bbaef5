#include "standalone/UnreadableSettings.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orx
{
namespace
{
// Renames without ever replacing a file already at the new name; false when the name is taken or
// the folder cannot be written (then the settings cannot be written there either).
bool renameToFreeName(const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto target = to.getFullPathName().toRawUTF8();
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename that way: a second link, which never replaces either. Once
    // it is made the old content is safe under the new name, even if the old name stays: a write
    // of the settings puts a new file in its place.
    if (link(source, target) != 0)
        return false;
    unlink(source);
    return true;
}
} // namespace

juce::File putAsideUnreadableSettings(const juce::File& settings, const juce::PropertiesFile::Options& options)
{
    auto probeOptions = options;
    probeOptions.doNotSave = true;
    if (!settings.existsAsFile() || juce::PropertiesFile(settings, probeOptions).isValidFile())
        return {};

    const auto base = settings.getFileName() + ".unreadable";
    for (int copy = 1; copy < 1000; ++copy)
    {
        const auto aside = settings.getSiblingFile(copy == 1 ? base : base + "-" + juce::String(copy));
        if (renameToFreeName(settings, aside))
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace orx
