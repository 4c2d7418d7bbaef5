#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orx
{
namespace
{
// The failure errno tells of, after what was being done (when anything is said of it).
SettingsWrite failure(const juce::String& doing = {})
{
    const int error = errno;
    const juce::String reason(juce::CharPointer_UTF8(std::strerror(error)));
    return { doing.isEmpty() ? reason : doing + ": " + reason, error };
}

// Makes the folder and any folder above it that is missing, as the toolkit does before it writes.
SettingsWrite makeFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info {};
    if (stat(path.toRawUTF8(), &info) == 0)
        return S_ISDIR(info.st_mode) ? SettingsWrite {} : SettingsWrite { path + " is a file, not a folder", ENOTDIR };
    // Missing, or a file stands above it: the folders above say which.
    if (errno != ENOENT && errno != ENOTDIR)
        return failure("cannot reach the folder " + path);
    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto made = makeFolder(parent); !made.ok())
            return made;
    if (mkdir(path.toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return failure("cannot make the folder " + path);
    return {};
}

// A temporary file beside the settings, created and locked by this write; removed when the write
// did not put it in the settings file's place.
class LockedTemporaryFile
{
public:
    explicit LockedTemporaryFile(const juce::File& settings)
    {
        const auto folder = settings.getParentDirectory();
        const auto stem = settings.getFileNameWithoutExtension() + "_temp";
        for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
        {
            const auto candidate = folder.getChildFile(stem + juce::String::toHexString(juce::Random::getSystemRandom().nextInt())
                                                       + settings.getFileExtension());
            const int fd = open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;
                problem = failure("cannot make a file in " + folder.getFullPathName());
                return;
            }
            // A start of another copy of the app removes the temporary files nobody holds: one it
            // removed between the creation and the lock is given up for another name.
            if (flock(fd, LOCK_EX) == 0 && isStillAt(fd, candidate))
            {
                descriptor = fd;
                file = candidate;
            }
            else
                close(fd);
        }
        if (descriptor < 0 && problem.ok())
            problem = { "cannot make a temporary file in " + folder.getFullPathName(), EEXIST };
    }

    ~LockedTemporaryFile()
    {
        if (descriptor >= 0)
            close(descriptor);
        if (!placed && file != juce::File())
            unlink(file.getFullPathName().toRawUTF8());
    }

    LockedTemporaryFile(const LockedTemporaryFile&) = delete;
    LockedTemporaryFile& operator=(const LockedTemporaryFile&) = delete;

    const SettingsWrite& made() const { return problem; }

    SettingsWrite write(const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const char*>(bytes.getData());
        for (size_t done = 0; done < bytes.getSize();)
        {
            const auto written = ::write(descriptor, data + done, bytes.getSize() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written == 0)
                errno = ENOSPC;
            if (written <= 0)
                return failure();
            done += static_cast<size_t>(written);
        }
        // A full disk may only show when the data goes out.
        if (fsync(descriptor) != 0)
            return failure();
        if (close(std::exchange(descriptor, -1)) != 0)
            return failure();
        return {};
    }

    SettingsWrite putInPlaceOf(const juce::File& settings)
    {
        if (rename(file.getFullPathName().toRawUTF8(), settings.getFullPathName().toRawUTF8()) != 0)
            return failure("cannot replace it");
        placed = true;
        return {};
    }

private:
    static bool isStillAt(int fd, const juce::File& path)
    {
        struct stat opened {}, named {};
        return fstat(fd, &opened) == 0 && stat(path.getFullPathName().toRawUTF8(), &named) == 0
               && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    int descriptor = -1;
    juce::File file;
    SettingsWrite problem;
    bool placed = false;
};
} // namespace

juce::MemoryBlock settingsFileBytes(juce::PropertiesFile& settings)
{
    // The document the toolkit's settings file writes: a value that reads as XML is kept as an
    // element, every other as an attribute.
    juce::XmlElement document("PROPERTIES");
    {
        const juce::ScopedLock lock(settings.getLock());
        const auto& values = settings.getAllProperties();
        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = document.createNewChildElement("VALUE");
            element->setAttribute("name", values.getAllKeys()[i]);
            if (auto asXml = juce::parseXML(values.getAllValues()[i]))
                element->addChildElement(asXml.release());
            else
                element->setAttribute("val", values.getAllValues()[i]);
        }
    }
    juce::MemoryOutputStream bytes;
    document.writeTo(bytes, {});
    return bytes.getMemoryBlock();
}

SettingsWrite writeSettingsFile(juce::PropertiesFile& settings)
{
    const auto file = settings.getFile();
    if (auto folder = makeFolder(file.getParentDirectory()); !folder.ok())
        return folder;
    const auto bytes = settingsFileBytes(settings);
    LockedTemporaryFile temporary(file);
    if (!temporary.made().ok())
        return temporary.made();
    if (auto written = temporary.write(bytes); !written.ok())
        return written;
    if (auto placed = temporary.putInPlaceOf(file); !placed.ok())
        return placed;
    settings.setNeedsToBeSaved(false);
    return {};
}

bool isTemporaryFileOf(const juce::File& settings, const juce::File& candidate)
{
    if (candidate.getParentDirectory() != settings.getParentDirectory())
        return false;
    const auto stem = settings.getFileNameWithoutExtension() + "_temp";
    const auto extension = settings.getFileExtension();
    const auto name = candidate.getFileName();
    if (!name.startsWith(stem) || !name.endsWith(extension) || name.length() <= stem.length() + extension.length())
        return false;
    return name.substring(stem.length(), name.length() - extension.length()).containsOnly("0123456789abcdef");
}

int removeLeftOverTemporaryFiles(const juce::File& settings)
{
    int removed = 0;
    for (const auto& candidate : settings.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*"))
    {
        if (!isTemporaryFileOf(settings, candidate))
            continue;
        const auto path = candidate.getFullPathName().toRawUTF8();
        const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A write in progress holds its file locked until it is renamed into place.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}

} // namespace orx
