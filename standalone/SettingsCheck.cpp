#include "standalone/SettingsCheck.h"

#include "processor/FileReplacement.h"
#include "processor/PluginState.h"
#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <utility>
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

// The most bytes the check reads of a settings file, and the most of its binary pairs it takes
// once decompressed. The app writes a few hundred kilobytes at most (its state with every memory
// filled, in base 64, and the shell's few keys): a file or a value past this was not written by
// the app, and reading it whole on the message thread as the app starts (and the toolkit after
// the check) would take the memory and the time of a far larger program. Such a file is unusable.
constexpr juce::int64 mostBytesRead = 16 << 20;

// The settings file as opened for the look: a descriptor read from the start, and the file it
// came from. A path with no regular file at it (nothing there, a folder, a file where a folder
// should be) holds nothing to keep: that is no failure. Anything else that is not a file (a named
// pipe, a device, a socket) is never opened for reading: an open of a named pipe would wait for a
// writer, and a device's reads may never end.
struct OpenedFile
{
    int fd = -1;
    FileIdentity identity;
    juce::String notAFile; // what is there instead of a file
    juce::String failure;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

void openForTheLook(const juce::File& file, OpenedFile& opened)
{
    struct stat info {};
    if (stat(pathOf(file), &info) != 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            opened.failure = systemError(errno);
        return;
    }
    if (S_ISDIR(info.st_mode))
        return;
    if (!S_ISREG(info.st_mode))
    {
        opened.notAFile = kindOfFile(info.st_mode);
        return;
    }
    // Without blocking: a named pipe put at the path since the look above is opened at once, and
    // told apart below.
    opened.fd = open(pathOf(file), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            opened.failure = systemError(errno);
        return;
    }
    if (fstat(opened.fd, &info) != 0)
        opened.failure = systemError(errno);
    else if (S_ISREG(info.st_mode))
    {
        opened.identity = { info.st_dev, info.st_ino };
        return;
    }
    else if (!S_ISDIR(info.st_mode))
        opened.notAFile = kindOfFile(info.st_mode);
    close(std::exchange(opened.fd, -1));
}

// The opened file as the toolkit's streams read it; a read that fails for a reason other than the
// content ends the stream and is kept, so that it is never taken for a file cut short.
class DescriptorStream : public juce::InputStream
{
public:
    explicit DescriptorStream(int descriptor) : fd(descriptor) {}

    juce::int64 getTotalLength() override
    {
        struct stat info {};
        return fstat(fd, &info) == 0 ? static_cast<juce::int64>(info.st_size) : -1;
    }
    bool isExhausted() override { return atEnd; }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 newPosition) override
    {
        if (lseek(fd, static_cast<off_t>(newPosition), SEEK_SET) < 0)
            return false;
        position = newPosition;
        atEnd = false;
        return true;
    }
    int read(void* destination, int maxBytes) override
    {
        for (;;)
        {
            const auto got = ::read(fd, destination, static_cast<size_t>(juce::jmax(0, maxBytes)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                failure = systemError(errno);
                atEnd = true;
                return 0;
            }
            atEnd = got == 0 && maxBytes > 0;
            position += got;
            return static_cast<int>(got);
        }
    }

    juce::String failure;

private:
    int fd;
    juce::int64 position = 0;
    bool atEnd = false;
};

// The processor's state among the toolkit's binary pairs, read from the stream as the toolkit
// reads them (empty when there is none): a little-endian count, then that many pairs of
// NUL-terminated UTF-8 strings, key then value. None when the pairs are cut short or take more
// than mostBytesRead. The toolkit reads such pairs without a word up to where they end, so a cut
// inside a string (even the last one), a pair missing at the end or a stream that stopped
// decompressing early shows only here. Bytes after the last pair are never read by the toolkit and
// say nothing: they are not read here either (a long run of zeros there decompresses to far more
// than the file holds).
std::optional<juce::String> stateInPairs(juce::InputStream& source)
{
    juce::BufferedInputStream in(source, 65536);
    juce::int64 taken = 0;
    const auto readString = [&](std::string& into) {
        into.clear();
        for (;;)
        {
            char c = 0;
            if (++taken > mostBytesRead || in.read(&c, 1) != 1)
                return false;
            if (c == 0)
                return true;
            into.push_back(c);
        }
    };
    char countBytes[4];
    taken += in.read(countBytes, 4);
    if (taken != 4)
        return std::nullopt;
    const auto count = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(countBytes));
    if (count < 0)
        return std::nullopt;
    juce::String state;
    std::string key, value;
    for (juce::int32 pair = 0; pair < count; ++pair)
    {
        if (!readString(key) || !readString(value))
            return std::nullopt;
        if (key == stateKey)
            state = juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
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

// What a look at the file found: a regular file there or not, whether it holds settings the app
// can use, and the file it was; or what is there instead of a file, or why it could not be read.
struct Look
{
    bool present = false;
    bool readable = false;
    FileIdentity identity;
    juce::String notAFile;
    juce::String failure;
};

Look lookAt(const juce::File& file)
{
    OpenedFile opened;
    openForTheLook(file, opened);
    Look look { opened.fd >= 0, false, opened.identity, opened.notAFile, opened.failure };
    if (look.present)
    {
        DescriptorStream content(opened.fd);
        look.readable = holdsReadableSettings(content);
        look.failure = content.failure;
    }
    return look;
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

bool holdsReadableSettings(juce::InputStream& content)
{
    char magicBytes[4];
    if (content.read(magicBytes, 4) == 4)
    {
        const auto magic = juce::ByteOrder::littleEndianInt(magicBytes);
        if (magic == binaryMagic || magic == compressedMagic)
        {
            // After "CPRP", the pairs are what its zlib stream decompresses to before it ends or
            // breaks, as the toolkit reads them.
            std::optional<juce::String> state;
            if (magic == compressedMagic)
            {
                juce::GZIPDecompressorInputStream decompressed(content);
                state = stateInPairs(decompressed);
            }
            else
                state = stateInPairs(content);
            return state.has_value() && isReadableState(*state);
        }
    }
    // The toolkit's XML is read whole.
    juce::MemoryBlock whole;
    if (!content.setPosition(0) || content.readIntoMemoryBlock(whole, mostBytesRead + 1) > mostBytesRead)
        return false;
    const auto values = settingsValuesIn(whole);
    return values.has_value() && isReadableState((*values)[stateKey]);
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
        const auto found = lookAt(file);
        if (found.failure.isNotEmpty())
            return { {}, "it cannot be read: " + found.failure };
        if (found.notAFile.isNotEmpty())
            return { {}, "the path holds " + found.notAFile + ", not a file", true };
        if (!found.present || found.readable)
            return {};
        const auto put = putAside(file, found.identity);
        if (put.move.outcome == Move::keptAside)
            return { put.aside, {} };
        if (put.move.outcome == Move::failed)
            return { {}, put.move.failure };
    }
    return { {}, "it cannot be read as settings, and other copies of the app kept replacing it as it was put aside" };
}

} // namespace orx
