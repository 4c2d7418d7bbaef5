#include "processor/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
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

const char* pathOf(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A lock refused because another holds it, not because the file system has none.
bool heldByAnother(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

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

// A temporary file beside the target, made (and locked, where the file system can) by this write;
// removed when the write did not put it in the target's place.
class TemporaryFileBeside
{
public:
    explicit TemporaryFileBeside(const juce::File& targetFile) : target(targetFile)
    {
        const auto folder = target.getParentDirectory();
        for (int attempt = 0; attempt < temporaryNameAttempts && descriptor < 0; ++attempt)
        {
            const auto candidate = folder.getChildFile(target.getFileNameWithoutExtension() + "_temp"
                                                       + juce::String::toHexString(juce::Random::getSystemRandom().nextInt())
                                                       + target.getFileExtension());
            const int fd = open(pathOf(candidate), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
            problem = { "cannot make a temporary file in " + folder.getFullPathName()
                            + ": every name tried was taken or removed as it was made",
                        EEXIST };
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

    FileWrite putInPlace()
    {
        if (rename(pathOf(file), pathOf(target)) != 0)
            return failureFromErrno("cannot replace it");
        placed = true;
        return syncFolder(target.getParentDirectory());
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
} // namespace

juce::File fileBehindLinks(const juce::File& path)
{
    auto current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        struct stat info {};
        if (lstat(pathOf(current), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char linked[PATH_MAX];
        const auto length = readlink(pathOf(current), linked, sizeof(linked));
        if (length <= 0 || static_cast<size_t>(length) >= sizeof(linked))
            return current;
        const auto text = juce::String::fromUTF8(linked, static_cast<int>(length));
        if (text.startsWithChar('/'))
        {
            current = juce::File(text);
            continue;
        }
        // Relative to the folder the link is in, as the system takes it: that folder's own path
        // with its links resolved, so that ".." in the link leads where the system goes.
        char* folder = realpath(pathOf(current.getParentDirectory()), nullptr);
        if (folder == nullptr)
            return current;
        current = juce::File(juce::String::fromUTF8(folder)).getChildFile(text);
        std::free(folder);
    }
    return current; // a loop of links: the write there fails and says so
}

FileWrite replaceFileContent(const juce::File& path, const void* data, size_t size)
{
    TemporaryFileBeside temporary(fileBehindLinks(path));
    if (!temporary.made().ok())
        return temporary.made();
    if (auto written = temporary.write(data, size); !written.ok())
        return written;
    return temporary.putInPlace();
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

FileWrite failureFromErrno(const juce::String& doing)
{
    const int error = errno;
    const juce::String reason(juce::CharPointer_UTF8(std::strerror(error)));
    return { doing.isEmpty() ? reason : doing + ": " + reason, error };
}

bool isTemporaryFileOf(const juce::File& target, const juce::File& candidate)
{
    if (candidate.getParentDirectory() != target.getParentDirectory())
        return false;
    const auto stem = target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    const auto name = candidate.getFileName();
    if (!name.startsWith(stem) || !name.endsWith(extension) || name.length() <= stem.length() + extension.length())
        return false;
    return name.substring(stem.length(), name.length() - extension.length()).containsOnly("0123456789abcdef");
}

int removeLeftOverTemporaryFiles(const juce::File& path)
{
    const auto target = fileBehindLinks(path);
    int removed = 0;
    for (const auto& candidate : target.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*"))
    {
        if (!isTemporaryFileOf(target, candidate))
            continue;
        const int fd = open(pathOf(candidate), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A write in progress holds its file locked until it is in place.
        bool leftOver = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!leftOver && !heldByAnother(errno))
        {
            struct stat info {};
            leftOver = fstat(fd, &info) == 0 && std::time(nullptr) - info.st_mtime > unlockedLeftOverSeconds;
        }
        if (leftOver && unlink(pathOf(candidate)) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}

} // namespace orx
