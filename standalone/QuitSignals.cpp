#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orx
{
namespace
{
constexpr std::array<int, 3> quitSignals { SIGINT, SIGTERM, SIGHUP };

bool isIgnored(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Read before main: by the time the app makes a QuitSignals, the toolkit has put its own handler
// on SIGINT whatever it was.
const std::array<bool, quitSignals.size()> ignoredAtStart = [] {
    std::array<bool, quitSignals.size()> ignored {};
    for (size_t i = 0; i < quitSignals.size(); ++i)
        ignored[i] = isIgnored(quitSignals[i]);
    return ignored;
}();

// The pipe's write end for the handler while a QuitSignals exists, -1 otherwise. A signal may
// come on any thread, so a handler may have read the end just before the QuitSignals goes:
// handlersWriting counts the handlers between reading it and done with it, and the end is closed
// only when none is. A descriptor closed under a handler may by then be another file's, the
// settings the app is writing as it quits.
std::atomic<int> signalPipe { -1 };
std::atomic<int> handlersWriting { 0 };
// Atomics are safe in a signal handler only when they take no lock.
static_assert(std::atomic<int>::is_always_lock_free);

void passOnSignal(int signalNumber)
{
    const int savedErrno = errno;
    ++handlersWriting;
    if (const int pipeEnd = signalPipe; pipeEnd >= 0)
    {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: with the pipe full, a quit is on its way already.
        [[maybe_unused]] const auto written = write(pipeEnd, &byte, 1);
    }
    --handlersWriting;
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals(std::function<void()> whenAsked) : onQuit(std::move(whenAsked))
{
    std::array<bool, quitSignals.size()> keepIgnored {};
    for (size_t i = 0; i < quitSignals.size(); ++i)
    {
        keepIgnored[i] = ignoredAtStart[i] || isIgnored(quitSignals[i]);
        if (keepIgnored[i])
            setHandler(quitSignals[i], SIG_IGN);
    }

    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the other signals keep what they did: the app still ends
    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe = writeEnd;
    juce::LinuxEventLoop::registerFdCallback(readEnd, [this](int fd) { takeSignals(fd); });
    for (size_t i = 0; i < quitSignals.size(); ++i)
        if (!keepIgnored[i])
            setHandler(quitSignals[i], passOnSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
    // The handler stays, and drops the signals that come from now on.
    signalPipe = -1;
    while (handlersWriting != 0)
        std::this_thread::yield();
    close(writeEnd);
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
