#include "editor/FolderOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Puts a folder first on PATH, or makes PATH just this text, for the life of the object.
class PathPrefix
{
public:
    explicit PathPrefix(const juce::File& folder) : PathPrefix(folder.getFullPathName() + ":", true) {}
    PathPrefix(const juce::String& text, bool beforeTheRest)
        : saved(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", (text.toStdString() + (beforeTheRest ? saved : "")).c_str(), 1);
    }
    ~PathPrefix() { ::setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

TEST(FolderOpener, HandsTheFolderToXdgOpenAsOneArgumentWithoutAShell)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("opener", "");
    const auto bin = root.getChildFile("bin");
    const auto record = root.getChildFile("arguments.txt");
    bin.createDirectory();

    // A stand-in xdg-open that writes down how many arguments it got and the first one.
    const auto script = bin.getChildFile("xdg-open");
    script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + ".part'\nmv '"
                           + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                           false, false, "\n");
    ASSERT_TRUE(script.setExecutePermission(true));

    // A folder name that a shell would split, quote or run.
    const auto folder = root.getChildFile("My Sounds \"quoted\"; touch shell-ran $(touch subshell-ran) `x`");
    ASSERT_TRUE(folder.createDirectory());

    {
        const PathPrefix path(bin);
        EXPECT_TRUE(orx::openInFileBrowser(folder));
    }
    for (int waited = 0; waited < 5000 && !record.existsAsFile(); waited += 20)
        juce::Thread::sleep(20);

    EXPECT_EQ(record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    // Nothing of the name was run, wherever a shell would have run it.
    for (const auto& place : { root, juce::File::getCurrentWorkingDirectory() })
        for (const auto* ran : { "shell-ran", "subshell-ran" })
            EXPECT_FALSE(place.getChildFile(ran).exists()) << place.getFullPathName() << " " << ran;
    root.deleteRecursively();
}

// With no xdg-open that can run on PATH nothing is started, and the caller is told.
TEST(FolderOpener, SaysSoWhenNoXdgOpenIsOnThePath)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("opener", "");
    const auto empty = root.getChildFile("empty");
    const auto notRunnable = root.getChildFile("not-runnable");
    ASSERT_TRUE(empty.createDirectory());
    ASSERT_TRUE(notRunnable.createDirectory());
    ASSERT_TRUE(notRunnable.getChildFile("xdg-open").replaceWithText("#!/bin/sh\nexit 0\n"));

    struct Case
    {
        const char* what;
        juce::String path;
    };
    const Case cases[] = {
        { "an empty folder", empty.getFullPathName() },
        { "a file that may not run", notRunnable.getFullPathName() },
        { "nothing", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PathPrefix path(c.path, false);
        EXPECT_FALSE(orx::openInFileBrowser(root));
    }
    root.deleteRecursively();
}

} // namespace
