#include "standalone/SettingsCheck.h"

#include "processor/FileReplacement.h"
#include "processor/PluginState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orx
{
namespace
{
const char* const stateKey = "filterState"; // the shell's key for the processor's state
constexpr int asideNames = 999;             // ".unreadable", then "-2" up to this
// Each look after the first follows a file that another copy of the app put in place between a
// look and the put-aside; no copy writes anywhere near this often while another starts.
constexpr int looksWhileReplaced = 10;

// The magic numbers of the toolkit's binary settings layouts, as it reads them (little-endian).
constexpr auto binaryMagic = juce::ByteOrder::makeInt('P', 'R', 'O', 'P');
constexpr auto compressedMagic = juce::ByteOrder::makeInt('C', 'P', 'R', 'P');

const char* pathOf(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

juce::String systemError(int error) { return juce::String(juce::CharPointer_UTF8(std::strerror(error))); }

// Which file a name leads to: a file moved to another name keeps it, a file written in its place
// (renamed over it) has another.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const juce::File& name)
{
    struct stat info {};
    if (lstat(pathOf(name), &info) != 0)
        return std::nullopt;
    return FileIdentity { info.st_dev, info.st_ino };
}

// The file's bytes and the file they were read from, or why they could not be read. A path with no
// regular file at it (nothing there, a folder, a file where a folder should be) holds nothing to
// keep: that is no failure.
struct ReadBytes
{
    bool present = false;
    juce::MemoryBlock content;
    FileIdentity identity;
    juce::String failure;
};

ReadBytes readWhole(const juce::File& file)
{
    ReadBytes result;
    const int fd = open(pathOf(file), O_RDONLY | O_CLOEXEC);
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
        result.identity = { info.st_dev, info.st_ino };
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

// The pairs of the toolkit's binary settings: after "PROP" as they are, after "CPRP" what their
// zlib stream decompresses to before it ends or breaks, as the toolkit reads them. None when the
// content is in neither layout.
std::optional<juce::MemoryBlock> binaryPairs(const juce::MemoryBlock& content)
{
    if (content.getSize() < 4)
        return std::nullopt;
    const auto magic = juce::ByteOrder::littleEndianInt(content.getData());
    const auto* const rest = static_cast<const char*>(content.getData()) + 4;
    const auto restSize = content.getSize() - 4;
    if (magic == binaryMagic)
        return juce::MemoryBlock(rest, restSize);
    if (magic != compressedMagic)
        return std::nullopt;
    juce::MemoryInputStream compressed(rest, restSize, false);
    juce::GZIPDecompressorInputStream decompressed(compressed);
    juce::MemoryBlock pairs;
    decompressed.readIntoMemoryBlock(pairs);
    return pairs;
}

// The processor's state among the pairs (empty when there is none): a little-endian count, then
// that many pairs of NUL-terminated UTF-8 strings, key then value. None when the pairs are cut
// short. The toolkit reads such pairs without a word up to where they end, so a cut inside a
// string (even the last one), a pair missing at the end or a stream that stopped decompressing
// early shows only here. Bytes after the last pair are never read by the toolkit and say nothing.
std::optional<juce::String> stateInPairs(const juce::MemoryBlock& pairs)
{
    if (pairs.getSize() < 4)
        return std::nullopt;
    const auto count = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(pairs.getData()));
    if (count < 0)
        return std::nullopt;
    const auto* next = static_cast<const char*>(pairs.getData()) + 4;
    const auto* const end = static_cast<const char*>(pairs.getData()) + pairs.getSize();
    const auto readString = [&](juce::String& into) {
        const auto* const nul = static_cast<const char*>(std::memchr(next, 0, static_cast<size_t>(end - next)));
        if (nul == nullptr)
            return false;
        into = juce::String::fromUTF8(next, static_cast<int>(nul - next));
        next = nul + 1;
        return true;
    };
    juce::String state;
    for (juce::int32 pair = 0; pair < count; ++pair)
    {
        juce::String key, value;
        if (!readString(key) || !readString(value))
            return std::nullopt;
        if (key == stateKey)
            state = value;
    }
    return state;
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

// How an attempt to put the judged file aside under one name went.
struct Move
{
    enum Outcome
    {
        keptAside,  // the judged file has the new name
        nameTaken,  // a file is at that name already
        lookAgain,  // the judged file is no longer at the path: another copy of the app wrote a new
                    // one there or put it aside, and the path is as that copy left it
        failed,
    };
    Outcome outcome;
    juce::String failure;
};

// After a rename or link to the new name that did not happen, what errno says of it.
Move notMoved()
{
    if (errno == EEXIST)
        return { Move::nameTaken, {} };
    // Nothing at the path any more: the check of another copy put it aside.
    if (errno == ENOENT)
        return { Move::lookAgain, {} };
    return { Move::failed, "it cannot be read as settings and cannot be put aside: " + systemError(errno) };
}

// Moves back a file that another copy of the app put at the path after the judged file was read,
// and that the rename then took for the judged one.
Move moveBack(const juce::File& aside, const juce::File& file)
{
    if (renameat2(AT_FDCWD, pathOf(aside), AT_FDCWD, pathOf(file), RENAME_NOREPLACE) == 0)
        return { Move::lookAgain, {} };
    if (errno == EEXIST)
    {
        // A newer file is at the path already. A write of the settings renames its file over the
        // one at the path, so had the file moved aside stayed, that newer write would have
        // replaced it all the same: removing it loses nothing the path would have kept.
        unlink(pathOf(aside));
        return { Move::lookAgain, {} };
    }
    return { Move::failed, "a file another copy of the app wrote in its place as it was checked was moved to \""
                               + aside.getFullPathName() + "\" and cannot be moved back: " + systemError(errno) };
}

// Where a rename cannot refuse to replace: a second name for the judged file, which never replaces
// either. The path keeps its own name, as removing it could remove a file another copy of the app
// has just put there; the app's first write replaces the judged file at it.
Move linkAside(const juce::File& file, const juce::File& aside, const FileIdentity& judged)
{
    if (link(pathOf(file), pathOf(aside)) != 0)
        return notMoved();
    if (identityOf(aside) == judged)
        return { Move::keptAside, {} };
    // A second name for another copy's new file, which stays at the path.
    unlink(pathOf(aside));
    return { Move::lookAgain, {} };
}

// Gives the judged file the new name, never replacing a file at that name, and never taking for it
// a file another copy of the app has put at the path since (its writes rename a new file there).
Move moveAside(const juce::File& file, const juce::File& aside, const FileIdentity& judged)
{
    if (renameat2(AT_FDCWD, pathOf(file), AT_FDCWD, pathOf(aside), RENAME_NOREPLACE) == 0)
        return identityOf(aside) == judged ? Move { Move::keptAside, {} } : moveBack(aside, file);
    if (errno == EINVAL || errno == ENOSYS)
        return linkAside(file, aside, judged);
    return notMoved();
}

struct PutAside
{
    Move move;
    juce::File aside; // the name it has when it was kept aside
};

PutAside putAside(const juce::File& file, const FileIdentity& judged)
{
    const auto base = file.getFileName() + ".unreadable";
    for (int copy = 1; copy <= asideNames; ++copy)
    {
        const auto aside = file.getSiblingFile(copy == 1 ? base : base + "-" + juce::String(copy));
        if (const auto move = moveAside(file, aside, judged); move.outcome != Move::nameTaken)
            return { move, aside };
    }
    return { { Move::failed,
               "it cannot be read as settings and cannot be put aside: every name for a copy beside it is taken" },
             {} };
}
} // namespace

bool holdsReadableSettings(const juce::MemoryBlock& content)
{
    if (const auto pairs = binaryPairs(content))
    {
        const auto state = stateInPairs(*pairs);
        return state.has_value() && isReadableState(*state);
    }
    const auto document = juce::parseXMLIfTagMatches(juce::String::createStringFromData(content.getData(),
                                                                                         static_cast<int>(content.getSize())),
                                                     "PROPERTIES");
    return document != nullptr && isReadableState(valueIn(*document, stateKey));
}

SettingsCheck checkSettingsAtStart(const juce::File& settings)
{
    removeLeftOverTemporaryFiles(settings);
    // The app's writes replace the file a link at the path leads to and leave the link: that file
    // is the one judged, and put aside beside itself.
    const auto behind = fileBehindLinks(settings);
    if (behind.file == juce::File())
        return { {}, behind.problem.failure };
    const auto& file = behind.file;
    for (int look = 0; look < looksWhileReplaced; ++look)
    {
        const auto read = readWhole(file);
        if (read.failure.isNotEmpty())
            return { {}, "it cannot be read: " + read.failure };
        if (!read.present || holdsReadableSettings(read.content))
            return {};
        const auto put = putAside(file, read.identity);
        if (put.move.outcome == Move::keptAside)
            return { put.aside, {} };
        if (put.move.outcome == Move::failed)
            return { {}, put.move.failure };
    }
    return { {}, "it cannot be read as settings, and other copies of the app kept replacing it as it was put aside" };
}

} // namespace orx
