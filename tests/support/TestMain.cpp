#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Every test program runs with HOME pointing at a fresh temporary folder: the processor makes
// folders under the user's Music folder, and tests must never touch the real one.
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orniva-test-home-XXXXXX").string();
    if (const char* home = ::mkdtemp(pattern.data()))
    {
        ::setenv("HOME", home, 1);
        ::unsetenv("XDG_MUSIC_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return result;
}
