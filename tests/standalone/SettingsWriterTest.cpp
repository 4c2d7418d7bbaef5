// The app writes its settings file itself: byte for byte as the toolkit's settings file writes
// itself, in one rename, and with the reason of every failure, the file as it was then. What an
// interrupted write leaves beside the file is removed at the next start, never a write in progress.

#include "standalone/SettingsWriter.h"

#include "InChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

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

    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        juce::PropertiesFile settings(c.arrange(), standalone_testing::appSettingsOptions());
        fill(settings);
        const auto written = write(settings);
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(written.failure.contains(c.reasonHas)) << written.failure;
        EXPECT_EQ(written.error, c.error);
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*_temp*").size(), 0) << "no temporary file is left";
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

} // namespace
