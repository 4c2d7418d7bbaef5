// Preloaded into a program (LD_PRELOAD), makes every fsync and fdatasync of it take as long as a
// busy disk or a network home may: ORNIVA_TEST_FSYNC_DELAY_MS milliseconds before the real call.
// And makes them fail as a failing disk does, while the file ORNIVA_TEST_FSYNC_FAILURES names holds
// "folders" (every flush of a folder fails with EIO, after the delay), "all" (every flush does) or
// "under:<folder>" (every flush of a file in that folder does).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void waitAsASlowDiskDoes()
{
    static const long delayMs = [] {
        const char* text = std::getenv("ORNIVA_TEST_FSYNC_DELAY_MS");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
    }();
    timespec left { delayMs / 1000, (delayMs % 1000) * 1000000L };
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

// True when a flush of this descriptor is to fail now; read each time, so that a test can change
// it while the program runs.
bool failsNow(int fd)
{
    const char* path = std::getenv("ORNIVA_TEST_FSYNC_FAILURES");
    if (path == nullptr)
        return false;
    char word[4096] {};
    if (FILE* file = std::fopen(path, "r"))
    {
        if (std::fgets(word, sizeof(word), file) == nullptr)
            word[0] = 0;
        std::fclose(file);
    }
    struct stat info {};
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (std::strncmp(word, "under:", 6) == 0)
    {
        char link[64];
        std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        char flushedPath[4096] {};
        const auto length = readlink(link, flushedPath, sizeof(flushedPath) - 1);
        const char* folderPath = word + 6;
        return length > 0 && std::strncmp(flushedPath, folderPath, std::strlen(folderPath)) == 0;
    }
    return std::strncmp(word, "all", 3) == 0 || (folder && std::strncmp(word, "folders", 7) == 0);
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int flushed(int fd, int (*next)(int))
{
    waitAsASlowDiskDoes();
    if (failsNow(fd))
    {
        errno = EIO;
        return -1;
    }
    return next(fd);
}
} // namespace

extern "C" int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    return flushed(fd, next);
}

extern "C" int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    return flushed(fd, next);
}
