// The app writes its settings file itself: byte for byte as the toolkit's settings file writes
// itself, in one rename, through a link, and with the reason of every failure, the file as it was
// then. What an interrupted write leaves beside the file is removed at the next start, never a
// write in progress: not even when another copy of the app starts between any two steps of it.
// Where the file system's locks fail, the write goes on without one and leaves nothing behind.

#include "standalone/SettingsWriter.h"

#include "InChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

// The system calls a write makes, seen by the tests on their way to the system: a lock can be made
// to fail as on a file system whose locks do, and something can be done before each step of a
// write (another copy of the app starting), as it could happen between them.
namespace
{
std::atomic<int> lockFailure { 0 };     // the error every lock fails with; 0: locks work
std::atomic<int> folderFlushFailure { 0 }; // the error every flush of a folder fails with; 0: none
std::function<void(const char* step)> beforeStep;
thread_local bool inStep = false;

template <typename Function>
Function systemCall(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void stepComing(const char* step)
{
    if (!beforeStep || inStep)
        return;
    inStep = true;
    beforeStep(step);
    inStep = false;
}
} // namespace

extern "C" int flock(int fd, int operation) noexcept
{
    static const auto system = systemCall<int (*)(int, int)>("flock");
    if (lockFailure != 0 && !inStep)
    {
        errno = lockFailure;
        return -1;
    }
    stepComing("lock");
    return system(fd, operation);
}

extern "C" int fsync(int fd)
{
    static const auto system = systemCall<int (*)(int)>("fsync");
    struct stat info {};
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    stepComing(folder ? "flush the folder" : "flush");
    if (folder && folderFlushFailure != 0)
    {
        errno = folderFlushFailure;
        return -1;
    }
    return system(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto system = systemCall<int (*)(const char*, const char*)>("rename");
    stepComing("rename");
    return system(from, to);
}

namespace
{
class SettingsWriterTest : public ::testing::Test
{
protected:
    SettingsWriterTest() { folder.createDirectory(); }
    ~SettingsWriterTest() override { folder.deleteRecursively(); }

    juce::File settingsIn(const juce::File& parent) const { return parent.getChildFile("ORNIVA X.settings"); }

    // Settings as the app holds them: a state, the audio device (a value that is XML), a path
    // with characters beyond ASCII.
    static void fill(juce::PropertiesFile& settings)
    {
        settings.setValue("filterState", "VC2!dGhlIHN0YXRl+/=");
        settings.setValue("audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>");
        settings.setValue("lastStateFile", juce::String::fromUTF8("/home/m\xc3\xbasica/som & \"eco\" <1>.state"));
        settings.setValue("windowX", 120);
    }

    static orx::FileWrite write(juce::PropertiesFile& settings)
    {
        return orx::writeSettingsBytes(settings.getFile(), orx::settingsFileBytes(settings));
    }

    static juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }

    juce::Array<juce::File> temporaryFiles() const { return folder.findChildFiles(juce::File::findFiles, true, "*_temp*"); }

    static void linkAt(const juce::File& link, const std::string& leadsTo)
    {
        ASSERT_EQ(symlink(leadsTo.c_str(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    // Each entry under the test's folder and what kind of entry it is (links not followed).
    std::map<std::string, std::filesystem::file_type> kindsOfEntries() const
    {
        std::map<std::string, std::filesystem::file_type> kinds;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.getFullPathName().toStdString()))
            kinds[entry.path().string()] = entry.symlink_status().type();
        return kinds;
    }

    // In the test program's own home (see TestMain.cpp): copies of the tests run side by side.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                  .getNonexistentChildFile("settings-writer", "");
};

TEST_F(SettingsWriterTest, WritesWhatTheToolkitWritesAndReadsBack)
{
    juce::PropertiesFile byToolkit(folder.getChildFile("toolkit.settings"), standalone_testing::appSettingsOptions());
    fill(byToolkit);
    ASSERT_TRUE(byToolkit.save());

    juce::PropertiesFile ours(settingsIn(folder), standalone_testing::appSettingsOptions());
    fill(ours);
    const auto written = write(ours);
    ASSERT_TRUE(written.ok()) << written.failure;
    EXPECT_EQ(bytesOf(settingsIn(folder)), bytesOf(byToolkit.getFile()));

    juce::PropertiesFile readBack(settingsIn(folder), standalone_testing::appSettingsOptions());
    EXPECT_EQ(readBack.getAllProperties(), ours.getAllProperties());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2) << "no temporary file is left";
}

TEST_F(SettingsWriterTest, AFailedWriteSaysWhyAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> arrange; // the settings file, with what stands in its way
        const char* reasonHas;
        int error;
    };
    const Case cases[] = {
        { "a file where the folder should be",
          [&] {
              folder.getChildFile(".config").replaceWithText("not a folder");
              return settingsIn(folder.getChildFile(".config"));
          },
          ".config is a file, not a folder", ENOTDIR },
        { "a file where a folder above it should be",
          [&] {
              folder.getChildFile("config").replaceWithText("not a folder");
              return settingsIn(folder.getChildFile("config").getChildFile("orniva"));
          },
          "config is a file, not a folder", ENOTDIR },
        { "a folder where the file should be",
          [&] {
              settingsIn(folder).createDirectory();
              return settingsIn(folder);
          },
          "cannot replace it", EISDIR },
        { "a link to itself",
          [&] {
              linkAt(settingsIn(folder), "ORNIVA X.settings");
              return settingsIn(folder);
          },
          "Too many levels of symbolic links", ELOOP },
        { "two links leading to each other",
          [&] {
              linkAt(settingsIn(folder), "other.settings");
              linkAt(folder.getChildFile("other.settings"), "ORNIVA X.settings");
              return settingsIn(folder);
          },
          "Too many levels of symbolic links", ELOOP },
        { "a link to a FIFO",
          [&] {
              mkfifo(folder.getChildFile("pipe").getFullPathName().toRawUTF8(), 0644);
              linkAt(settingsIn(folder), "pipe");
              return settingsIn(folder);
          },
          "it is a named pipe, not a file", 0 },
        { "a FIFO where the file should be",
          [&] {
              mkfifo(settingsIn(folder).getFullPathName().toRawUTF8(), 0644);
              return settingsIn(folder);
          },
          "it is a named pipe, not a file", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        const auto target = c.arrange();
        // Held apart from the target, which the toolkit's own read would wait on where it is a FIFO.
        auto options = standalone_testing::appSettingsOptions();
        options.doNotSave = true;
        juce::PropertiesFile settings(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("none.settings"),
                                      options);
        fill(settings);
        const auto before = kindsOfEntries();
        const auto written = orx::writeSettingsBytes(target, orx::settingsFileBytes(settings));
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(written.failure.contains(c.reasonHas)) << written.failure;
        EXPECT_EQ(written.error, c.error);
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*_temp*").size(), 0) << "no temporary file is left";
        EXPECT_EQ(kindsOfEntries(), before) << "every link, pipe and folder stays as it was";
    }
}

// A file system too small for the settings, in a mount of a child process's own; skipped where the
// machine allows no mount.
TEST_F(SettingsWriterTest, AFullDiskIsSaidAndTheFileBeforeItKept)
{
    const auto disk = folder.getChildFile("small");
    disk.createDirectory();
    const auto told = standalone_testing::toldByChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=8k") != 0)
            return "skip";
        const auto settingsFile = settingsIn(disk);
        settingsFile.replaceWithText("the settings before");
        juce::PropertiesFile settings(settingsIn(disk), standalone_testing::appSettingsOptions());
        settings.setValue("filterState", juce::String::repeatedString("state", 4000));
        const auto written = write(settings);
        const bool kept = settingsFile.loadFileAsString() == "the settings before";
        const bool cleared = disk.findChildFiles(juce::File::findFiles, false, "*_temp*").isEmpty();
        return std::to_string(written.error) + (kept ? " kept" : " lost") + (cleared ? " cleared " : " left ")
               + written.failure.toStdString();
    });
    if (told == "skip")
        GTEST_SKIP() << "no file system of the test's own can be mounted here";
    EXPECT_EQ(told, std::to_string(ENOSPC) + " kept cleared No space left on device");
}

TEST_F(SettingsWriterTest, OnlyTheTemporaryFilesNoWriteHoldsAreRemoved)
{
    const auto settings = settingsIn(folder);
    settings.replaceWithText("settings");
    const char* const leftOver[] = { "ORNIVA X_temp1a2b3c4d.settings", "ORNIVA X_tempffffffff.settings", "ORNIVA X_temp7.settings" };
    const char* const others[] = {
        "ORNIVA X.settings.unreadable", "ORNIVA X_tempnot-hex.settings", "ORNIVA X_temp.settings",
        "ORNIVA X_temp1a2b.settings.bak", "Other_temp1a2b.settings", "ORNIVA X_temp1a2b.xml",
    };
    for (const auto* name : leftOver)
        folder.getChildFile(name).replaceWithText("cut short");
    for (const auto* name : others)
        folder.getChildFile(name).replaceWithText("someone else's");
    // A write in progress in another copy of the app holds its file locked.
    const auto inProgress = folder.getChildFile("ORNIVA X_temp99.settings");
    inProgress.replaceWithText("being written");
    const int held = open(inProgress.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(orx::removeLeftOverTemporaryFiles(settings), 3);
    close(held);

    for (const auto* name : leftOver)
        EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
    for (const auto* name : others)
        EXPECT_TRUE(folder.getChildFile(name).exists()) << name;
    EXPECT_TRUE(inProgress.exists());
    EXPECT_TRUE(settings.exists());
}

// Another copy of the app starting removes the temporary files no write holds: whenever it
// starts, the write in progress holds its own until it is in place.
TEST_F(SettingsWriterTest, AnotherCopysStartBetweenAnyTwoStepsLeavesTheWriteWhole)
{
    const auto settingsFile = settingsIn(folder);
    for (const std::string step : { "lock", "flush", "rename", "flush the folder" })
    {
        SCOPED_TRACE(step);
        ASSERT_TRUE(settingsFile.replaceWithText("the settings before"));
        juce::PropertiesFile settings(settingsFile, standalone_testing::appSettingsOptions());
        fill(settings);
        int starts = 0;
        std::vector<std::string> steps;
        beforeStep = [&](const char* coming) {
            steps.push_back(coming);
            if (coming == step && starts == 0)
            {
                orx::removeLeftOverTemporaryFiles(settingsFile);
                ++starts;
            }
        };
        const auto written = write(settings);
        beforeStep = nullptr;
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(written.ok()) << written.failure;
        EXPECT_EQ(bytesOf(settingsFile), orx::settingsFileBytes(settings));
        EXPECT_EQ(temporaryFiles().size(), 0);
        EXPECT_EQ(steps.back(), "flush the folder") << "the rename is made to last";
    }
}

// A network home whose lock service is down: the write goes on without the lock, and a start
// leaves a temporary file it cannot lock alone until no write can be using it any more.
TEST_F(SettingsWriterTest, WhereLocksFailTheWriteGoesOnAndOnlyOldLeftOversAreRemoved)
{
    const auto settingsFile = settingsIn(folder);
    const auto young = folder.getChildFile("ORNIVA X_temp1234.settings");
    const auto old = folder.getChildFile("ORNIVA X_tempabcd.settings");
    young.replaceWithText("a write of another copy, under way");
    old.replaceWithText("left by a write that never finished");
    const auto twoHoursAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours(2);
    ASSERT_TRUE(old.setLastModificationTime(twoHoursAgo));

    juce::PropertiesFile settings(settingsFile, standalone_testing::appSettingsOptions());
    fill(settings);
    lockFailure = ENOLCK;
    // A write that lands clears what earlier writes of the file left, as a start does.
    const auto written = write(settings);
    const auto removedAfter = orx::removeLeftOverTemporaryFiles(settingsFile);
    lockFailure = 0;

    EXPECT_TRUE(written.ok()) << written.failure;
    EXPECT_EQ(bytesOf(settingsFile), orx::settingsFileBytes(settings));
    EXPECT_EQ(removedAfter, 0);
    EXPECT_TRUE(young.exists());
    EXPECT_FALSE(old.exists());
    EXPECT_EQ(temporaryFiles().size(), 1) << "the write leaves nothing of its own";
}

// A settings file kept as a link (a dotfile manager's repository): the file behind it is written,
// beside it, and the link stays.
TEST_F(SettingsWriterTest, ALinkIsWrittenThrough)
{
    struct Case
    {
        const char* what;
        const char* linkText; // the link's content, beside the settings file's place ("@": the test's folder)
        const char* behind;   // where the file it leads to is, under the test's folder
    };
    const Case cases[] = {
        { "a relative link", "../dotfiles/ORNIVA X.settings", "dotfiles/ORNIVA X.settings" },
        { "an absolute link", nullptr, "dotfiles/ORNIVA X.settings" },
        { "a link to a link", "../dotfiles/current.settings", "dotfiles/real/ORNIVA X.settings" },
        { "a link to no file yet", "../dotfiles/new.settings", "dotfiles/new.settings" },
        // "sub" links to dotfiles/deep/inner: the system goes up from there, not back to .config.
        { "a link through a linked folder and ..", "sub/../ORNIVA X.settings", "dotfiles/deep/ORNIVA X.settings" },
        { "an absolute link through a linked folder and ..", "@/.config/sub/../ORNIVA X.settings",
          "dotfiles/deep/ORNIVA X.settings" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        const auto config = folder.getChildFile(".config");
        const auto behind = folder.getChildFile(c.behind);
        ASSERT_TRUE(config.createDirectory() && behind.getParentDirectory().createDirectory());
        if (juce::String(c.what) != "a link to no file yet")
            ASSERT_TRUE(behind.replaceWithText("the settings before"));
        const auto link = settingsIn(config);
        const std::string linkText = c.linkText != nullptr
                                         ? juce::String(c.linkText).replace("@", folder.getFullPathName()).toStdString()
                                         : behind.getFullPathName().toStdString();
        ASSERT_EQ(symlink(linkText.c_str(), link.getFullPathName().toRawUTF8()), 0);
        if (juce::String(c.what) == "a link to a link")
            ASSERT_EQ(symlink("real/ORNIVA X.settings", folder.getChildFile("dotfiles/current.settings").getFullPathName().toRawUTF8()), 0);
        if (juce::String(c.what).contains("through a linked folder"))
        {
            ASSERT_TRUE(folder.getChildFile("dotfiles/deep/inner").createDirectory());
            linkAt(config.getChildFile("sub"), "../dotfiles/deep/inner");
        }

        juce::PropertiesFile settings(link, standalone_testing::appSettingsOptions());
        fill(settings);
        const auto written = write(settings);
        EXPECT_TRUE(written.ok()) << written.failure;
        EXPECT_TRUE(link.isSymbolicLink());
        EXPECT_EQ(bytesOf(behind), orx::settingsFileBytes(settings));
        EXPECT_EQ(temporaryFiles().size(), 0);
        for (const auto& [path, kind] : kindsOfEntries())
            EXPECT_FALSE(kind == std::filesystem::file_type::regular && path != behind.getFullPathName().toStdString()
                         && juce::File(path).getFileName() == behind.getFileName())
                << "a stray file: " << path;
    }
}

// What a user can reach at the write's edges: a file's own permission bits are kept, a name as
// long as the file system takes is written, and a folder that cannot be flushed once the file is
// in place leaves the write landed, with a warning.
TEST_F(SettingsWriterTest, AWriteLandsAtItsEdges)
{
    struct Case
    {
        const char* what;
        juce::String name;         // the settings file's name
        mode_t modeBefore;         // 0: no file there before
        int flushFailure;          // what a flush of the folder fails with
        mode_t modeAfter;          // 0: a new file's mode
        const char* warningHas;    // empty: no warning
    };
    const auto longName = juce::String::repeatedString("n", NAME_MAX - 9) + ".settings";
    const auto longNameBeyondAscii = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), (NAME_MAX - 10) / 2)
                                     + "x.settings";
    const Case cases[] = {
        { "a private file", "ORNIVA X.settings", 0600, 0, 0600, "" },
        { "a file its group may write", "ORNIVA X.settings", 0664, 0, 0664, "" },
        { "a name as long as the file system takes", longName, 0644, 0, 0644, "" },
        { "a name as long, beyond ASCII", longNameBeyondAscii, 0, 0, 0, "" },
        { "a folder that cannot be flushed after the rename", "ORNIVA X.settings", 0644, EIO, 0644,
          "Input/output error" },
    };
    const mode_t umaskNow = umask(022);
    umask(umaskNow);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        const auto file = folder.getChildFile(c.name);
        ASSERT_LE(file.getFileName().getNumBytesAsUTF8(), static_cast<size_t>(NAME_MAX));
        if (c.modeBefore != 0)
        {
            // Not through the toolkit's own replacement, whose temporary name would not fit.
            ASSERT_TRUE(file.create().wasOk() && file.appendText("the settings before"));
            ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), c.modeBefore), 0);
        }
        juce::PropertiesFile settings(file, standalone_testing::appSettingsOptions());
        fill(settings);
        folderFlushFailure = c.flushFailure;
        const auto written = write(settings);
        folderFlushFailure = 0;

        EXPECT_TRUE(written.ok()) << written.failure;
        EXPECT_EQ(bytesOf(file), orx::settingsFileBytes(settings));
        struct stat info {};
        ASSERT_EQ(stat(file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.modeAfter != 0 ? c.modeAfter : 0644 & ~umaskNow);
        EXPECT_EQ(written.warning.isEmpty(), juce::String(c.warningHas).isEmpty()) << written.warning;
        EXPECT_TRUE(written.warning.contains(c.warningHas)) << written.warning;
        EXPECT_EQ(temporaryFiles().size(), 0);
    }
}

} // namespace
