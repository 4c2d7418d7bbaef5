// Preloaded into a program (LD_PRELOAD), makes every fsync and fdatasync of it take as long as a
// busy disk or a network home may: ORNIVA_TEST_FSYNC_DELAY_MS milliseconds before the real call.

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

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

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    waitAsASlowDiskDoes();
    return next(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    waitAsASlowDiskDoes();
    return next(fd);
}
