#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace orx
{
namespace
{
constexpr std::array<int, 3> quitSignals { SIGINT, SIGTERM, SIGHUP };

// The pipe's write end, for the handler: a signal may come on any thread.
volatile sig_atomic_t signalPipe = -1;
std::array<struct sigaction, quitSignals.size()> previousActions {};

void passOnSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the pipe full, a quit is on its way already.
    [[maybe_unused]] const auto written = write(signalPipe, &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(std::function<void()> whenAsked) : onQuit(std::move(whenAsked))
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default dispositions: the app still ends
    readEnd = ends[0];
    signalPipe = ends[1];
    juce::LinuxEventLoop::registerFdCallback(readEnd, [this](int fd) { takeSignals(fd); });

    struct sigaction action {};
    action.sa_handler = passOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &previousActions[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
    close(signalPipe);
    signalPipe = -1;
    close(readEnd);
}

void QuitSignals::takeSignals(int fd)
{
    unsigned char bytes[16];
    bool asked = false;
    while (read(fd, bytes, sizeof(bytes)) > 0)
        asked = true;
    if (asked)
        onQuit();
}

} // namespace orx
