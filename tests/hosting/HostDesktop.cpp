/*
 * Points the process at a private screen through DISPLAY, then polls that screen by grabbing
 * pixels between turns of the message loop, and clicks on it through a child process.
 */
#include "HostDesktop.h"

#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <cstdlib>

namespace hosting_testing
{
namespace
{
constexpr int shownWithinMs = 10000;
} // namespace

void moveToOwnScreen()
{
    // Static, so repeated calls from several suites share one screen that lasts until the program
    // exits.
    static const testing_support::PrivateScreen ownScreen(1920, 1200);
    // With an empty name DISPLAY stays as it was.
    if (!ownScreen.displayName().empty())
        setenv("DISPLAY", ownScreen.displayName().c_str(), 1);
    testing_support::ensureWindowManagerAtoms();
}

void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

bool waitUntilShown(const juce::Component& window)
{
    // Counts only loop time, up to 1000 turns of 10 ms; the grabs come on top.
    for (int waited = 0; waited < shownWithinMs; waited += 10)
    {
        if (testing_support::showsPanelInMiddle(window.getScreenBounds()))
            return true;
        runMessageLoop(10);
    }
    return false;
}

bool clickOnScreen(juce::Point<int> point)
{
    juce::ChildProcess xdotool;
    // Stream flags of 0 capture no output, so nothing needs reading before the wait.
    return xdotool.start(juce::StringArray { "xdotool", "mousemove", juce::String(point.x), juce::String(point.y),
                                             "click", "1" },
                         0)
           && xdotool.waitForProcessToFinish(10000) && xdotool.getExitCode() == 0;
}

} // namespace hosting_testing
