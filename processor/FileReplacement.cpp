#include "processor/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orx
{
namespace
{
constexpr int maxLinkHops = 40;          // as the system follows them before it gives up (ELOOP)
constexpr int temporaryNameAttempts = 100;
// Where no lock can be taken, a temporary file this old is no write's any more.
constexpr std::time_t unlockedLeftOverSeconds = 60 * 60;
// What a temporary name adds to the stem: "_temp" and eight hex digits.
const char* const temporaryMark = "_temp";
constexpr int temporaryDigits = 8;
// The longest name the file systems the instrument meets take, in bytes.
constexpr int longestName = NAME_MAX;

const char* pathOf(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A lock refused because another holds it, not because the file system has none.
bool heldByAnother(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

juce::String systemReason(int error) { return juce::String(juce::CharPointer_UTF8(std::strerror(error))); }

// Eight hex digits from the system's random source, which any thread may use at once.
juce::String randomDigits()
{
    juce::uint32 value = 0;
    if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value)))
        value = static_cast<juce::uint32>(std::rand()) ^ (static_cast<juce::uint32>(getpid()) << 16)
                ^ static_cast<juce::uint32>(std::time(nullptr));
    return juce::String::toHexString(static_cast<juce::int64>(value)).paddedLeft('0', temporaryDigits);
}

// The stem the target's temporary names start with: its own, shortened (whole characters) where the
// temporary name would be longer than a file system takes, so that it fits wherever the name does.
juce::String stemOfTemporaryNames(const juce::File& target)
{
    const auto stem = target.getFileNameWithoutExtension();
    const auto extension = target.getFileExtension();
    const auto room = longestName - static_cast<int>(std::strlen(temporaryMark)) - temporaryDigits
                      - static_cast<int>(extension.getNumBytesAsUTF8());
    auto shortened = stem;
    while (shortened.isNotEmpty() && static_cast<int>(shortened.getNumBytesAsUTF8()) > room)
        shortened = shortened.dropLastCharacters(1);
    return shortened;
}

bool isHex(const juce::String& text) { return text.isNotEmpty() && text.containsOnly("0123456789abcdef"); }

// Removes a temporary file that no write holds any more; true when it did.
bool removeIfLeftOver(const juce::File& candidate)
{
    const int fd = open(pathOf(candidate), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        // A write in progress holds its file locked until it is in place.
        bool leftOver = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!leftOver && !heldByAnother(errno))
            leftOver = std::time(nullptr) - info.st_mtime > unlockedLeftOverSeconds;
        removed = leftOver && unlink(pathOf(candidate)) == 0;
    }
    close(fd);
    return removed;
}

// Removes the temporary files beside the file (its links resolved) that no write holds any more.
int removeLeftOversBeside(const juce::File& target)
{
    int removed = 0;
    for (const auto& candidate : target.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*"))
        if (isTemporaryFileOf(target, candidate) && removeIfLeftOver(candidate))
            ++removed;
    return removed;
}

// The folder's entries flushed to the disk: after a rename, the new name outlives a power cut. A
// file system that cannot flush a folder keeps its names by other means.
FileWrite syncFolder(const juce::File& folder)
{
    const int fd = open(pathOf(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno("cannot reach the folder " + folder.getFullPathName() + " to make the write last");
    FileWrite result;
    if (fsync(fd) != 0 && errno != EINVAL)
        result = failureFromErrno("cannot make the write last on the disk");
    close(fd);
    return result;
}

// The permission bits the new file gets: the file's own where there is one.
struct KeptMode
{
    bool kept = false;
    mode_t mode = 0644;
};

KeptMode modeOf(const juce::File& target)
{
    struct stat info {};
    if (stat(pathOf(target), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return { true, static_cast<mode_t>(info.st_mode & 07777) };
}

// A temporary file beside the target, made (and locked, where the file system can) by this write;
// removed when the write did not put it in the target's place.
class TemporaryFileBeside
{
public:
    explicit TemporaryFileBeside(const juce::File& targetFile) : target(targetFile)
    {
        const auto folder = target.getParentDirectory();
        const auto stem = stemOfTemporaryNames(target);
        const auto mode = modeOf(target);
        for (int attempt = 0; attempt < temporaryNameAttempts && descriptor < 0; ++attempt)
        {
            const auto candidate = folder.getChildFile(stem + temporaryMark + randomDigits() + target.getFileExtension());
            // Made with no more permission than the file it replaces has; its own bits set once open.
            const int fd = open(pathOf(candidate), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.mode & 0777);
            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;
                problem = failureFromErrno("cannot make a file in " + folder.getFullPathName());
                return;
            }
            if (flock(fd, LOCK_EX | LOCK_NB) != 0 && heldByAnother(errno))
            {
                // A clean-up holds it to remove it, as it removes what nobody holds: another name.
                close(fd);
                continue;
            }
            // Locked, or on a file system that cannot lock. A clean-up may have removed it before
            // the lock: then it is given up for another name.
            if (!isStillAt(fd, candidate))
            {
                close(fd);
                continue;
            }
            descriptor = fd;
            file = candidate;
        }
        if (descriptor < 0)
        {
            problem = { "cannot make a temporary file in " + folder.getFullPathName()
                            + ": every name tried was taken or removed as it was made",
                        EEXIST };
            return;
        }
        // The umask took its bits from the mode it was made with; the file's own are given back.
        if (mode.kept && fchmod(descriptor, mode.mode) != 0)
            problem = failureFromErrno("cannot give the new file the mode of the old one");
    }

    ~TemporaryFileBeside()
    {
        // The lock goes with the descriptor: only once the file is in place, or removed.
        if (descriptor >= 0 && !placed)
            unlink(pathOf(file));
        if (descriptor >= 0)
            close(descriptor);
    }

    TemporaryFileBeside(const TemporaryFileBeside&) = delete;
    TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;

    const FileWrite& made() const { return problem; }

    FileWrite write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        for (size_t done = 0; done < size;)
        {
            const auto written = ::write(descriptor, bytes + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written == 0)
                errno = ENOSPC;
            if (written <= 0)
                return failureFromErrno();
            done += static_cast<size_t>(written);
        }
        // A full disk may only show when the data goes out.
        if (fsync(descriptor) != 0)
            return failureFromErrno();
        return {};
    }

    // Once renamed, the file is in place whatever follows: a folder that cannot be flushed is a
    // warning, as the write cannot be undone and the new bytes are what the file holds.
    FileWrite putInPlace()
    {
        if (rename(pathOf(file), pathOf(target)) != 0)
            return failureFromErrno("cannot replace it");
        placed = true;
        const auto flushed = syncFolder(target.getParentDirectory());
        if (flushed.ok())
            return {};
        return { {}, 0, "its folder could not be flushed to the disk (" + flushed.failure + ")" };
    }

private:
    static bool isStillAt(int fd, const juce::File& path)
    {
        struct stat opened {}, named {};
        return fstat(fd, &opened) == 0 && stat(pathOf(path), &named) == 0 && sameFile(opened, named);
    }

    juce::File target;
    int descriptor = -1;
    juce::File file;
    FileWrite problem;
    bool placed = false;
};

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Why a write must not replace what is at the end of the path: the same words and error as the
// rename over a folder gives.
FileWrite notARegularFile(bool throughLinks, const std::string& resolved, mode_t mode)
{
    const auto where = throughLinks ? "cannot replace \"" + juce::String(juce::CharPointer_UTF8(resolved.c_str()))
                                          + "\", where its link leads"
                                    : juce::String("cannot replace it");
    if (S_ISDIR(mode))
        return { where + ": " + systemReason(EISDIR), EISDIR };
    return { where + ": it is " + kindOfFile(mode) + ", not a file", 0 };
}
} // namespace

FileBehindLinks fileBehindLinks(const juce::File& path)
{
    std::string current = path.getFullPathName().toStdString();
    for (int hop = 0; hop <= maxLinkHops; ++hop)
    {
        // Each hop as the system takes it: the folder's real path (its links, and ".." after them,
        // resolved by the system), then the name in it.
        const auto slash = current.find_last_of('/');
        const auto folderPath = slash == 0 ? std::string("/") : current.substr(0, slash);
        const auto name = current.substr(slash + 1);
        char* real = realpath(folderPath.c_str(), nullptr);
        if (real == nullptr)
        {
            if (hop == 0 && errno != ELOOP)
                return { path, {} }; // the write there says what is wrong with the folder
            return { {}, failureFromErrno("cannot reach the folder \"" + juce::String(juce::CharPointer_UTF8(folderPath.c_str()))
                                          + "\" its link leads into") };
        }
        const std::string folder(real);
        std::free(real);
        if (name.empty() || name == "." || name == "..")
            return { {}, notARegularFile(hop > 0, joined(folder, name), S_IFDIR) };
        const auto resolved = joined(folder, name);
        const juce::File resolvedFile(juce::String(juce::CharPointer_UTF8(resolved.c_str())));
        struct stat info {};
        // Nothing there yet (a link that leads nowhere yet names the file to make), or a file.
        if (lstat(resolved.c_str(), &info) != 0 || S_ISREG(info.st_mode))
            return { resolvedFile, {} };
        if (!S_ISLNK(info.st_mode))
            return { resolvedFile, notARegularFile(hop > 0, resolved, info.st_mode) };
        char linked[PATH_MAX];
        const auto length = readlink(resolved.c_str(), linked, sizeof(linked));
        if (length < 0)
            return { {}, failureFromErrno("cannot read the link \"" + resolvedFile.getFullPathName() + "\"") };
        if (static_cast<size_t>(length) >= sizeof(linked))
        {
            errno = ENAMETOOLONG;
            return { {}, failureFromErrno("cannot read the link \"" + resolvedFile.getFullPathName() + "\"") };
        }
        const std::string text(linked, static_cast<size_t>(length));
        current = text.front() == '/' ? text : joined(folder, text);
    }
    errno = ELOOP;
    return { {}, failureFromErrno("cannot follow its links") };
}

FileWrite replaceFileContent(const juce::File& path, const void* data, size_t size)
{
    const auto behind = fileBehindLinks(path);
    if (!behind.problem.ok())
        return behind.problem;
    FileWrite result;
    {
        TemporaryFileBeside temporary(behind.file);
        if (!temporary.made().ok())
            return temporary.made();
        if (auto written = temporary.write(data, size); !written.ok())
            return written;
        result = temporary.putInPlace();
    }
    if (result.warning.isNotEmpty())
        std::cerr << "ORNIVA X: \"" << behind.file.getFullPathName() << "\" is written, but " << result.warning
                  << ". The file is in place; it may not outlive a power cut." << std::endl;
    removeLeftOversBeside(behind.file);
    return result;
}

FileWrite replaceFileContent(const juce::File& path, const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    document.writeTo(text, {});
    return replaceFileContent(path, text.getData(), text.getDataSize());
}

void sayNotWritten(const juce::String& what, const juce::File& file, const FileWrite& failure)
{
    std::cerr << "ORNIVA X: " << what << " \"" << file.getFullPathName() << "\": " << failure.failure
              << ". The file there is as it was." << std::endl;
}

juce::String kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return S_ISREG(mode) ? "a file" : "something other than a file";
}

FileWrite failureFromErrno(const juce::String& doing)
{
    const int error = errno;
    const auto reason = systemReason(error);
    return { doing.isEmpty() ? reason : doing + ": " + reason, error };
}

bool isTemporaryFileOf(const juce::File& target, const juce::File& candidate)
{
    if (candidate.getParentDirectory() != target.getParentDirectory())
        return false;
    const auto stem = stemOfTemporaryNames(target) + temporaryMark;
    const auto extension = target.getFileExtension();
    const auto name = candidate.getFileName();
    if (!name.startsWith(stem) || !name.endsWith(extension) || name.length() <= stem.length() + extension.length())
        return false;
    return isHex(name.substring(stem.length(), name.length() - extension.length()));
}

bool isTemporaryFileName(const juce::String& fileName, const juce::String& extension)
{
    if (!fileName.endsWith(extension))
        return false;
    const auto stem = fileName.dropLastCharacters(extension.length());
    const auto markLength = static_cast<int>(std::strlen(temporaryMark));
    if (stem.length() < markLength + temporaryDigits)
        return false;
    const auto digits = stem.getLastCharacters(temporaryDigits);
    return isHex(digits) && stem.dropLastCharacters(temporaryDigits).endsWith(temporaryMark);
}

int removeLeftOverTemporaryFiles(const juce::File& path)
{
    const auto behind = fileBehindLinks(path);
    return behind.problem.ok() ? removeLeftOversBeside(behind.file) : 0;
}

int removeLeftOverTemporaryFilesIn(const juce::File& folder, const juce::String& extension)
{
    int removed = 0;
    for (const auto& candidate : folder.findChildFiles(juce::File::findFiles, false, "*" + extension))
        if (isTemporaryFileName(candidate.getFileName(), extension) && removeIfLeftOver(candidate))
            ++removed;
    return removed;
}

} // namespace orx
