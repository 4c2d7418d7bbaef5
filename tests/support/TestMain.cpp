#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
std::string homeFolder;
pid_t homeOwner = 0;

// Also on exit() from inside a test (a death test's child ends that way): the folder goes with
// the process that made it, never with a forked child.
void removeHomeFolder()
{
    if (::getpid() != homeOwner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(homeFolder, ignored);
}
} // namespace

// Every test program runs with HOME pointing at a fresh temporary folder: the processor makes
// folders under the user's Music folder, and tests must never touch the real one.
int main(int argc, char** argv)
{
    homeFolder = (std::filesystem::temp_directory_path() / "orniva-test-home-XXXXXX").string();
    if (const char* home = ::mkdtemp(homeFolder.data()))
    {
        ::setenv("HOME", home, 1);
        ::unsetenv("XDG_MUSIC_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        homeOwner = ::getpid();
        std::atexit(removeHomeFolder);
    }

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
