// Before anything reads or writes the settings, a settings file the app cannot use is put aside
// beside it, never over a file put aside before: one the toolkit cannot read, and one whose state
// the processor would refuse. A readable one stays where it is. A file that cannot be read at all,
// or cannot be put aside, is left as it is, and the app is told to write no settings.

#include "processor/PluginProcessor.h"
#include "standalone/SettingsCheck.h"

#include <juce_events/juce_events.h>

#include "InChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace
{
class SettingsCheckTest : public ::testing::Test
{
protected:
    SettingsCheckTest()
    {
        // A processor gives its state on the message thread.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        folder.createDirectory();
    }
    ~SettingsCheckTest() override { folder.deleteRecursively(); }

    juce::File settings() const { return folder.getChildFile("ORNIVA X.settings"); }
    juce::File aside(const juce::String& suffix) const { return folder.getChildFile("ORNIVA X.settings" + suffix); }

    static juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }

    // A processor's state with a memory stored.
    static juce::MemoryBlock state()
    {
        orx::OrnivaProcessor processor;
        processor.loadFactory(200);
        processor.storeMemory(3);
        juce::MemoryBlock blob;
        processor.getStateInformation(blob);
        return blob;
    }

    // The settings file as the toolkit writes it, holding that state.
    static juce::MemoryBlock settingsHolding(const juce::String& encodedState)
    {
        juce::PropertiesFile written(juce::File::createTempFile(".settings"), standalone_testing::appSettingsOptions());
        written.setValue("filterState", encodedState);
        written.setValue("windowX", 40);
        written.save();
        auto bytes = bytesOf(written.getFile());
        written.getFile().deleteFile();
        return bytes;
    }

    void putInPlace(const juce::MemoryBlock& content) const
    {
        // (Writing no bytes would delete the file.)
        ASSERT_TRUE(content.isEmpty() ? settings().create().wasOk()
                                      : settings().replaceWithData(content.getData(), content.getSize()));
    }

    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("settings-check", "");
};

TEST_F(SettingsCheckTest, AFileTheAppCannotUseIsPutAsideByteForByte)
{
    const auto good = state();
    auto damagedInTheMiddle = good;
    const auto middle = good.getSize() / 2;
    for (size_t i = middle; i < middle + 12; ++i)
        damagedInTheMiddle[i] = '<';
    auto wrongLength = good;
    const auto halfLength = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>((good.getSize() - 8) / 2));
    wrongLength.copyFrom(&halfLength, 4, 4);

    const auto written = settingsHolding(good.toBase64Encoding());
    auto cutShort = written;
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
        { "with no state", settingsHolding({}), false },
        { "cut short", cutShort, true },
        { "not XML", juce::MemoryBlock(notXml.data(), notXml.size()), true },
        { "another program's XML", juce::MemoryBlock("<?xml version=\"1.0\"?><SESSION/>", 31), true },
        { "empty", juce::MemoryBlock(), true },
        { "a state damaged in the middle", settingsHolding(damagedInTheMiddle.toBase64Encoding()), true },
        { "a state with a wrong length", settingsHolding(wrongLength.toBase64Encoding()), true },
        { "a state that is not base 64", settingsHolding("not*base64*at*all"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        putInPlace(c.content);

        const auto check = orx::checkSettingsAtStart(settings());
        EXPECT_EQ(check.noWrites, juce::String());
        if (c.putAside)
        {
            EXPECT_EQ(check.keptAside, aside(".unreadable"));
            EXPECT_EQ(bytesOf(check.keptAside), c.content);
            EXPECT_FALSE(settings().exists()) << "the app starts on its defaults";
        }
        else
        {
            EXPECT_EQ(check.keptAside, juce::File());
            EXPECT_EQ(bytesOf(settings()), c.content);
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
        }
    }
}

TEST_F(SettingsCheckTest, NoFileThereIsNothingToKeep)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> arrange;
    };
    const Case cases[] = {
        { "no file", [&] { return settings(); } },
        { "a folder where the file should be",
          [&] {
              settings().createDirectory();
              return settings();
          } },
        { "a file where the folder should be",
          [&] {
              folder.getChildFile(".config").replaceWithText("a file");
              return folder.getChildFile(".config").getChildFile("ORNIVA X.settings");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        const auto check = orx::checkSettingsAtStart(c.arrange());
        EXPECT_EQ(check.keptAside, juce::File());
        EXPECT_EQ(check.noWrites, juce::String());
    }
}

TEST_F(SettingsCheckTest, AFilePutAsideBeforeIsNeverWrittenOver)
{
    const juce::String first = "first damaged", second = "second damaged", third = "third damaged";
    for (const auto& damaged : { first, second, third })
    {
        ASSERT_TRUE(settings().replaceWithText(damaged));
        EXPECT_NE(orx::checkSettingsAtStart(settings()).keptAside, juce::File());
    }
    EXPECT_EQ(aside(".unreadable").loadFileAsString(), first);
    EXPECT_EQ(aside(".unreadable-2").loadFileAsString(), second);
    EXPECT_EQ(aside(".unreadable-3").loadFileAsString(), third);
}

TEST_F(SettingsCheckTest, AFileThatCannotBePutAsideIsLeftAndNothingIsWritten)
{
    ASSERT_TRUE(settings().replaceWithText("damaged"));
    ASSERT_TRUE(aside(".unreadable").replaceWithText("kept before"));
    for (int copy = 2; copy <= 999; ++copy)
        ASSERT_TRUE(aside(".unreadable-" + juce::String(copy)).replaceWithText("kept before"));

    const auto check = orx::checkSettingsAtStart(settings());
    EXPECT_EQ(check.keptAside, juce::File());
    EXPECT_TRUE(check.noWrites.contains("every name")) << check.noWrites;
    EXPECT_EQ(settings().loadFileAsString(), "damaged");
    EXPECT_EQ(aside(".unreadable-999").loadFileAsString(), "kept before");
}

// A good file is never put aside for a passing error: with every file descriptor taken, the check
// (in a child process, which may run out of them) leaves it and says why.
TEST_F(SettingsCheckTest, AFileThatCannotBeReadForNowIsLeftAndNothingIsWritten)
{
    putInPlace(settingsHolding(state().toBase64Encoding()));
    const auto before = bytesOf(settings());
    const auto told = standalone_testing::toldByChild([&] {
        for (int spare = open("/dev/null", O_RDONLY); spare >= 0; spare = dup(spare))
        {
        }
        const auto check = orx::checkSettingsAtStart(settings());
        return check.noWrites.toStdString() + (check.keptAside == juce::File() ? "" : " (put aside)");
    });
    EXPECT_EQ(told, "it cannot be read: Too many open files");
    EXPECT_EQ(bytesOf(settings()), before);
}

} // namespace
