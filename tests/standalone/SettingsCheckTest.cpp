// Before anything reads or writes the settings, a settings file the app cannot use is put aside
// beside it, never over a file put aside before: one the toolkit cannot read whole (in its XML or
// its binary layouts), and one whose state the processor would refuse; through a link, the file the
// link leads to. A readable one stays where it is, and so does a good file another copy of the app
// writes in its place as it is checked. A file that cannot be read at all, or cannot be put aside,
// is left as it is, and the app is told to write no settings. The check reads no more of a file
// than the toolkit does, in bounded memory, and never opens what is not a file.

#include "processor/FileReplacement.h"
#include "processor/PluginProcessor.h"
#include "standalone/SettingsCheck.h"

#include <juce_events/juce_events.h>

#include "InChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Another copy of the app, writing the settings while the check moves them: each rename or link the
// check makes first lets the next of these writes happen. Renames may also be made to refuse the
// no-replace flag, as on a file system that has none. Both are off unless a test sets them.
struct OtherCopy
{
    std::deque<std::function<void()>> writesBeforeMoves;
    bool renameCannotRefuseToReplace = false;

    void writeBeforeMove()
    {
        if (writesBeforeMoves.empty())
            return;
        const auto write = std::move(writesBeforeMoves.front());
        writesBeforeMoves.pop_front();
        write();
    }
};
OtherCopy otherCopy;

// The most memory the process has held at once so far, in kilobytes.
long peakMemoryKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What a look at a settings file may add to that: a few times the most the check ever reads of a
// file, far below what reading a file whole that inflates to a gigabyte takes.
constexpr long mostMemoryKb = 96 * 1024;

template <typename Function>
Function* systemCall(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (otherCopy.renameCannotRefuseToReplace && (flags & RENAME_NOREPLACE) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    otherCopy.writeBeforeMove();
    static auto* const next = systemCall<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    otherCopy.writeBeforeMove();
    static auto* const next = systemCall<int(const char*, const char*)>("link");
    return next(from, to);
}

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
    ~SettingsCheckTest() override
    {
        otherCopy = {};
        folder.deleteRecursively();
    }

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
    static juce::MemoryBlock settingsHolding(
        const juce::String& encodedState, juce::PropertiesFile::StorageFormat layout = juce::PropertiesFile::storeAsXML)
    {
        auto options = standalone_testing::appSettingsOptions();
        options.storageFormat = layout;
        juce::PropertiesFile written(juce::File::createTempFile(".settings"), options);
        written.setValue("filterState", encodedState);
        written.setValue("windowX", 40);
        written.save();
        auto bytes = bytesOf(written.getFile());
        written.getFile().deleteFile();
        return bytes;
    }

    // A compressed binary settings file ("CPRP") of these pairs, its zlib stream going on with this
    // many bytes of one kind (about a kilobyte of file for a megabyte of them): after the pairs,
    // or as the value of one more pair.
    enum class Tail
    {
        afterThePairs,
        aLastValue,
    };
    static juce::MemoryBlock compressedWith(const juce::StringPairArray& pairs, Tail tail, size_t tailBytes, char tailByte)
    {
        juce::MemoryOutputStream file;
        file.writeInt(juce::ByteOrder::littleEndianInt("CPRP"));
        {
            juce::GZIPCompressorOutputStream zipped(file, 9);
            zipped.writeInt(pairs.size() + (tail == Tail::aLastValue ? 1 : 0));
            for (const auto& key : pairs.getAllKeys())
            {
                zipped.writeString(key);
                zipped.writeString(pairs[key]);
            }
            if (tail == Tail::aLastValue)
                zipped.writeString("windowX");
            const std::vector<char> run(1 << 20, tailByte);
            for (size_t left = tailBytes; left > 0; left -= std::min(left, run.size()))
                zipped.write(run.data(), std::min(left, run.size()));
            if (tail == Tail::aLastValue)
                zipped.writeByte(0);
        }
        return file.getMemoryBlock();
    }

    static juce::MemoryBlock firstBytes(const juce::MemoryBlock& bytes, size_t size)
    {
        return { bytes.getData(), size };
    }

    static size_t offsetOf(const juce::MemoryBlock& bytes, std::string_view text)
    {
        return std::string_view(static_cast<const char*>(bytes.getData()), bytes.getSize()).find(text);
    }

    void putInPlace(const juce::MemoryBlock& content) const { putAt(settings(), content); }

    static void putAt(const juce::File& file, const juce::MemoryBlock& content)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        // (Writing no bytes would delete the file.)
        ASSERT_TRUE(content.isEmpty() ? file.create().wasOk()
                                      : file.replaceWithData(content.getData(), content.getSize()));
    }

    // In the test program's own home (see TestMain.cpp): copies of the tests run side by side, and
    // each case makes the folder anew.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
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
    const auto cutShort = firstBytes(written, written.getSize() / 2);
    const std::string notXml = "\x1f\x8b\x08 binary, not the settings";
    // The state comes first, the window's place after it.
    const auto binary = settingsHolding(good.toBase64Encoding(), juce::PropertiesFile::storeAsBinary);
    const auto compressed = settingsHolding(good.toBase64Encoding(), juce::PropertiesFile::storeAsCompressedBinary);
    const std::string notDecompressing = "CPRPnot a zlib stream";
    // Far more than the app ever writes, and more memory than a start may take: the toolkit reads
    // the pairs and stops, so a file whose zlib stream goes on with a gigabyte of zeros after them
    // reads as the pairs alone; one value of a gigabyte cannot be read at all.
    constexpr size_t gigabyte = size_t(1) << 30;
    juce::StringPairArray goodPair;
    goodPair.set("filterState", good.toBase64Encoding());
    auto hugeXml = settingsHolding(good.toBase64Encoding());
    hugeXml.append(std::string(20 << 20, ' ').data(), 20 << 20); // spaces after the document
    // Through a link, as a dotfile manager keeps the file.
    const auto behindTheLink = folder.getChildFile("dotfiles").getChildFile("orniva.settings");

    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
        bool putAside;
        const char* link = nullptr; // the link's text at the settings path, beside the dotfiles folder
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
        { "binary, as the toolkit writes it", binary, false },
        { "compressed, as the toolkit writes it", compressed, false },
        { "binary, cut short in the state", firstBytes(binary, binary.getSize() / 2), true },
        { "binary, cut short between pairs", firstBytes(binary, offsetOf(binary, "windowX")), true },
        { "binary, cut short in its last string", firstBytes(binary, binary.getSize() - 2), true },
        { "compressed, cut short", firstBytes(compressed, compressed.getSize() / 2), true },
        { "compressed, not decompressing", juce::MemoryBlock(notDecompressing.data(), notDecompressing.size()), true },
        { "behind a link, cut short", cutShort, true, "dotfiles/orniva.settings" },
        // "sub" links to dotfiles/inner: the system goes up from there, into dotfiles.
        { "behind a link through a linked folder and .., cut short", cutShort, true, "sub/../orniva.settings" },
        { "compressed, a gigabyte of zeros after its pairs", compressedWith(goodPair, Tail::afterThePairs, gigabyte, 0), false },
        { "compressed, a value of a gigabyte", compressedWith(goodPair, Tail::aLastValue, gigabyte, 'A'), true },
        { "XML, far larger than the app writes", hugeXml, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        const auto file = c.link != nullptr ? behindTheLink : settings();
        putAt(file, c.content);
        if (c.link != nullptr)
        {
            ASSERT_EQ(symlink(c.link, settings().getFullPathName().toRawUTF8()), 0);
            ASSERT_TRUE(behindTheLink.getSiblingFile("inner").createDirectory());
            ASSERT_EQ(symlink("dotfiles/inner", settings().getSiblingFile("sub").getFullPathName().toRawUTF8()), 0);
        }

        // In a child process of its own, whose memory is measured.
        const auto told = juce::StringArray::fromLines(standalone_testing::toldByChild([&] {
            const auto before = peakMemoryKb();
            const auto check = orx::checkSettingsAtStart(settings());
            return (check.keptAside.getFullPathName() + "\n" + check.noWrites + "\n"
                    + juce::String(peakMemoryKb() - before))
                .toStdString();
        }));
        ASSERT_EQ(told.size(), 3) << "the check ended the process: " << told.joinIntoString("\n");
        const orx::SettingsCheck check { told[0].isEmpty() ? juce::File() : juce::File(told[0]), told[1] };
        EXPECT_LT(told[2].getLargeIntValue(), mostMemoryKb) << "peak memory taken by the check, in kilobytes";
        EXPECT_EQ(check.noWrites, juce::String());
        if (c.putAside)
        {
            EXPECT_EQ(check.keptAside, file.getSiblingFile(file.getFileName() + ".unreadable"));
            EXPECT_TRUE(bytesOf(check.keptAside) == c.content);
            EXPECT_FALSE(file.exists()) << "the app starts on its defaults";
        }
        else
        {
            EXPECT_EQ(check.keptAside, juce::File());
            EXPECT_TRUE(bytesOf(file) == c.content);
            EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);
        }
        if (c.link != nullptr)
        {
            EXPECT_EQ(settings().getNativeLinkedTarget(), c.link) << "the link stays as it is";
        }
    }
}

// Another copy of the app may write a good file in place between the check's look and its
// put-aside: only the file whose bytes were judged is ever put aside, and the path keeps the newest
// file put there.
TEST_F(SettingsCheckTest, AFileAnotherCopyWritesAsTheCheckPutsItsFileAsideStays)
{
    const auto written = settingsHolding(state().toBase64Encoding());
    const auto damaged = firstBytes(written, written.getSize() / 2);
    const auto newer = settingsHolding({});

    struct Case
    {
        const char* what;
        bool renameCannotRefuseToReplace;
        std::vector<juce::MemoryBlock> writtenBeforeMoves;
        juce::MemoryBlock atThePath;
        bool keptAside;
    };
    const Case cases[] = {
        { "a write as the file is moved aside", false, { written }, written, false },
        { "and another as the file written is moved back", false, { written, newer }, newer, false },
        { "no write, where renames cannot refuse to replace", true, {}, damaged, true },
        { "a write as the file is linked aside there", true, { written }, written, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        putInPlace(damaged);
        otherCopy.renameCannotRefuseToReplace = c.renameCannotRefuseToReplace;
        for (const auto& bytes : c.writtenBeforeMoves)
            otherCopy.writesBeforeMoves.push_back(
                [this, bytes] { EXPECT_TRUE(orx::replaceFileContent(settings(), bytes).ok()); });

        const auto check = orx::checkSettingsAtStart(settings());
        EXPECT_TRUE(otherCopy.writesBeforeMoves.empty()) << "each write came as the check moved a file";
        otherCopy = {};
        EXPECT_EQ(check.noWrites, juce::String());
        EXPECT_EQ(bytesOf(settings()), c.atThePath);
        if (c.keptAside)
        {
            EXPECT_EQ(check.keptAside, aside(".unreadable"));
            EXPECT_EQ(bytesOf(check.keptAside), damaged);
        }
        else
        {
            EXPECT_EQ(check.keptAside, juce::File());
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << "nothing was put aside";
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

// What is at the path is not a file: a named pipe, whose open would wait for a writer, or a
// device. The check opens none of them (in a child process, ended by a watchdog should it wait),
// says so, and the app is told to write no settings.
TEST_F(SettingsCheckTest, SomethingThatIsNotAFileIsSaidAndNeverOpened)
{
    constexpr unsigned watchdogSeconds = 20;
    const auto pipe = folder.getChildFile("pipe");
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* said;
    };
    const Case cases[] = {
        { "a named pipe", [&] { ASSERT_EQ(mkfifo(settings().getFullPathName().toRawUTF8(), 0600), 0); },
          "the path holds a named pipe, not a file" },
        { "a link to a named pipe",
          [&] {
              ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
              ASSERT_TRUE(pipe.createSymbolicLink(settings(), true));
          },
          "the path holds a named pipe, not a file" },
        { "a link to a device", [&] { ASSERT_TRUE(juce::File("/dev/null").createSymbolicLink(settings(), true)); },
          "the path holds a device, not a file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        folder.createDirectory();
        c.arrange();
        const auto told = standalone_testing::toldByChild([&] {
            alarm(watchdogSeconds);
            const auto check = orx::checkSettingsAtStart(settings());
            return (check.noWrites + (check.notAFile ? "" : " (taken for a file)")
                    + (check.keptAside == juce::File() ? "" : " (put aside)"))
                .toStdString();
        });
        EXPECT_EQ(told, c.said) << (told.empty() ? "the check waited until the watchdog ended it" : "");
        EXPECT_FALSE(aside(".unreadable").exists()) << "nothing was put aside";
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
