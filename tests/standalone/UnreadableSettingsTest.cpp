// A settings file the app cannot read is put aside beside it before anything writes the settings,
// never over a file put aside before; a readable one stays where it is.

#include "standalone/UnreadableSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The settings' name and suffix, shared by the helper that writes a readable file and by each call
// under test, so both sides agree on the format. The tests put chosen bytes at the settings path,
// call the function, then compare the returned file and the folder's contents.
juce::PropertiesFile::Options appOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ORNIVA X";
    options.filenameSuffix = ".settings";
    return options;
}

class UnreadableSettingsTest : public ::testing::Test
{
protected:
    UnreadableSettingsTest() { folder.createDirectory(); }
    ~UnreadableSettingsTest() override { folder.deleteRecursively(); }

    juce::File settings() const { return folder.getChildFile("ORNIVA X.settings"); }
    // The suffix follows the whole file name, so ".unreadable" gives "ORNIVA
    // X.settings.unreadable".
    juce::File aside(const char* suffix) const { return folder.getChildFile(juce::String("ORNIVA X.settings") + suffix); }

    static juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }

    static juce::MemoryBlock readable()
    {
        // Real bytes from the toolkit's own writer, made outside the test folder so that they
        // don't add to its file counts. The explicit save must come before the read, as setting a
        // value alone need not reach the disk yet; it also leaves nothing pending that would write
        // the deleted file again on destruction.
        juce::PropertiesFile written(juce::File::createTempFile(".settings"), appOptions());
        written.setValue("filterState", "some state");
        written.save();
        auto bytes = bytesOf(written.getFile());
        written.getFile().deleteFile();
        return bytes;
    }

    // A name not yet taken, so the recursive delete at the end removes only what this fixture
    // made.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("unreadable-settings", "");
};

TEST_F(UnreadableSettingsTest, OnlyAFileTheToolkitCannotReadIsPutAsideByteForByte)
{
    const auto written = readable();
    auto cutShort = written;
    // Shrinking keeps the leading bytes: the file still begins as settings do but loses its
    // closing tag.
    cutShort.setSize(written.getSize() / 2);
    const std::string notXml = "\x1f\x8b\x08 binary, not the settings";

    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
        bool putAside;
    };
    const Case cases[] = {
        { "as the app writes it", written, false },
        { "cut short", cutShort, true },
        { "not XML", juce::MemoryBlock(notXml.data(), notXml.size()), true },
        { "another program's XML", juce::MemoryBlock("<?xml version=\"1.0\"?><SESSION/>", 31), true },
        { "empty", juce::MemoryBlock(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder: a file left aside by the case before would already hold
        // the ".unreadable" name and upset the file count.
        folder.deleteRecursively();
        folder.createDirectory();
        // (Writing no bytes would delete the file.)
        ASSERT_TRUE(c.content.isEmpty() ? settings().create().wasOk()
                                        : settings().replaceWithData(c.content.getData(), c.content.getSize()));

        const auto kept = orx::putAsideUnreadableSettings(settings(), appOptions());
        if (c.putAside)
        {
            EXPECT_EQ(kept, aside(".unreadable"));
            EXPECT_EQ(bytesOf(kept), c.content);
            EXPECT_FALSE(settings().exists()) << "the app starts on its defaults";
        }
        else
        {
            EXPECT_EQ(kept, juce::File());
            EXPECT_EQ(bytesOf(settings()), c.content);
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
        }
    }
}

TEST_F(UnreadableSettingsTest, AbsentSettingsPutNothingAside)
{
    // Unlike the empty file above, which is put aside, an absent one gives the null file and
    // creates nothing.
    EXPECT_EQ(orx::putAsideUnreadableSettings(settings(), appOptions()), juce::File());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(UnreadableSettingsTest, AFilePutAsideBeforeIsNeverWrittenOver)
{
    const juce::String first = "first damaged", second = "second damaged", third = "third damaged";
    // Each round writes the settings anew, because the round before moved them away. The first
    // takes the plain suffix, the next ones "-2" and "-3".
    for (const auto& damaged : { first, second, third })
    {
        ASSERT_TRUE(settings().replaceWithText(damaged));
        EXPECT_NE(orx::putAsideUnreadableSettings(settings(), appOptions()), juce::File());
    }
    EXPECT_EQ(aside(".unreadable").loadFileAsString(), first);
    EXPECT_EQ(aside(".unreadable-2").loadFileAsString(), second);
    EXPECT_EQ(aside(".unreadable-3").loadFileAsString(), third);
}

} // namespace
