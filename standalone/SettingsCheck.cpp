#include "standalone/SettingsCheck.h"

#include "processor/PluginState.h"
#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orx
{
namespace
{
const char* const stateKey = "filterState"; // the shell's key for the processor's state
constexpr int asideNames = 999;             // ".unreadable", then "-2" up to this

juce::String systemError(int error) { return juce::String(juce::CharPointer_UTF8(std::strerror(error))); }

// The file's bytes, or why they could not be read. A path with no regular file at it (nothing
// there, a folder, a file where a folder should be) holds nothing to keep: that is no failure.
struct ReadBytes
{
    bool present = false;
    juce::MemoryBlock content;
    juce::String failure;
};

ReadBytes readWhole(const juce::File& file)
{
    ReadBytes result;
    const int fd = open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            result.failure = systemError(errno);
        return result;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        result.failure = systemError(errno);
    else if (S_ISREG(info.st_mode))
    {
        result.present = true;
        char buffer[65536];
        for (;;)
        {
            const auto got = read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                result.failure = systemError(errno);
                break;
            }
            if (got == 0)
                break;
            result.content.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return result;
}

// The value the toolkit's settings file reads for the key from its XML document.
juce::String valueIn(const juce::XmlElement& document, const juce::String& key)
{
    juce::String value;
    for (auto* element : document.getChildWithTagNameIterator("VALUE"))
        if (element->getStringAttribute("name") == key)
            value = element->getFirstChildElement() != nullptr
                        ? element->getFirstChildElement()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                        : element->getStringAttribute("val");
    return value;
}

// True when the toolkit would find its binary settings format: the app never writes it, and its
// state is not looked into.
bool isBinarySettings(const juce::MemoryBlock& content)
{
    if (content.getSize() < 4)
        return false;
    const auto magic = juce::ByteOrder::littleEndianInt(content.getData());
    return magic == juce::ByteOrder::makeInt('P', 'R', 'O', 'P') || magic == juce::ByteOrder::makeInt('C', 'P', 'R', 'P');
}

bool isReadableState(const juce::String& encoded)
{
    // The shell restores no state from an empty value: nothing of the user's is there.
    if (encoded.isEmpty())
        return true;
    juce::MemoryBlock state;
    return state.fromBase64Encoding(encoded) && state.getSize() > 0
           && pluginstate::readBlob(state.getData(), static_cast<int>(state.getSize())).isValid();
}

// Renames without ever replacing a file already at the new name. On failure, errno says why.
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

SettingsCheck putAside(const juce::File& settings)
{
    const auto base = settings.getFileName() + ".unreadable";
    for (int copy = 1; copy <= asideNames; ++copy)
    {
        const auto aside = settings.getSiblingFile(copy == 1 ? base : base + "-" + juce::String(copy));
        if (renameToFreeName(settings, aside))
            return { aside, {} };
        if (errno != EEXIST)
            return { {}, "it cannot be read as settings and cannot be put aside: " + systemError(errno) };
    }
    return { {}, "it cannot be read as settings and cannot be put aside: every name for a copy beside it is taken" };
}
} // namespace

bool holdsReadableSettings(const juce::MemoryBlock& content)
{
    if (isBinarySettings(content))
        return true;
    const auto document = juce::parseXMLIfTagMatches(juce::String::createStringFromData(content.getData(),
                                                                                         static_cast<int>(content.getSize())),
                                                     "PROPERTIES");
    return document != nullptr && isReadableState(valueIn(*document, stateKey));
}

SettingsCheck checkSettingsAtStart(const juce::File& settings)
{
    removeLeftOverTemporaryFiles(settings);
    const auto read = readWhole(settings);
    if (read.failure.isNotEmpty())
        return { {}, "it cannot be read: " + read.failure };
    if (!read.present || holdsReadableSettings(read.content))
        return {};
    return putAside(settings);
}

} // namespace orx
