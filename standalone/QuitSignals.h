#pragma once

#include <functional>

namespace orx
{

// Turns the signals that end a program on Linux into a quit the app handles on its message
// thread, as it handles its window's close button: SIGINT (Ctrl+C in its terminal), SIGTERM (how
// a session manager, NSM or the system at logout ends its programs) and SIGHUP (its terminal
// closed). The handler only writes the signal's number into a pipe; the message thread reads it
// there and calls onQuit. While one of these exists, those signals no longer end the program by
// themselves; the dispositions they had come back when it goes.
//
// Message thread; one at a time.
class QuitSignals
{
public:
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void takeSignals(int fd);

    std::function<void()> onQuit;
    int readEnd = -1;
};

} // namespace orx
