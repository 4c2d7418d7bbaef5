#pragma once

#include <functional>

namespace orx
{

// The app's last act when its connection to the X display breaks (the X server ended or went
// away): Xlib ends the program as soon as its handler for that returns, with no way back to the
// app's own quit. While one of these exists, that handler first calls lastAct, then hands over to
// the toolkit's own. lastAct is told whether it runs on the message thread: only there may it
// write the work (another thread's X call may be the one that found the connection broken).
// Make it once the app's window is up (the toolkit puts its handler in place when it opens the
// display).
//
// Message thread; one at a time.
class DisplayLoss
{
public:
    explicit DisplayLoss(std::function<void(bool onMessageThread)> lastAct);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;
};

} // namespace orx
