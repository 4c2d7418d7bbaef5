#pragma once

#include <functional>

namespace orx
{

// Turns the signals that end a program on Linux into a quit the app handles on its message
// thread, as it handles its window's close button: SIGINT (Ctrl+C in its terminal), SIGTERM (how
// a session manager, NSM or the system at logout ends its programs) and SIGHUP (its terminal
// closed). The handler only writes the signal's number into a pipe; the message thread reads it
// there and calls onQuit.
//
// A signal the program was started with ignored stays ignored, as the user's shell meant it:
// nohup leaves SIGHUP ignored so that the app outlives its terminal, and a script's background
// job has SIGINT ignored. The toolkit gives SIGINT a handler of its own when it starts; that
// handler is undone here for a SIGINT ignored from the start.
//
// When this goes, those signals are dropped from then on rather than given back what they did
// before: it goes as the app quits, and a second SIGTERM must not end the app in the midst of
// writing its settings. SIGKILL still ends an app whose quit never finishes.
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
    int writeEnd = -1;
};

} // namespace orx
