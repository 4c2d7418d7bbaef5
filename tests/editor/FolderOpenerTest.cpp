#include "editor/FolderOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Puts a folder first on PATH for the life of the object.
class PathPrefix
{
public:
    explicit PathPrefix(const juce::File& folder) : saved(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", (folder.getFullPathName().toStdString() + ":" + saved).c_str(), 1);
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
        orx::openInFileBrowser(folder);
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

} // namespace
