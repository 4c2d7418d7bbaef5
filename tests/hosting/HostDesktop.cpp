#include "HostDesktop.h"

#include "support/ScreenGrab.h"
#include "support/VirtualDisplay.h"

#include <cstdlib>

namespace hosting_testing
{
namespace
{
constexpr int shownWithinMs = 10000;

bool showsPanel(const juce::Component& window)
{
    const auto middle = window.getScreenBounds().withSizeKeepingCentre(160, 80);
    const auto pixels = testing_support::grabScreen(middle);
    if (!pixels.isValid())
        return false;
    int lit = 0, all = 0;
    for (int y = 0; y < pixels.getHeight(); y += 4)
        for (int x = 0; x < pixels.getWidth(); x += 4, ++all)
        {
            const auto c = pixels.getPixelAt(x, y);
            lit += juce::jmax(c.getRed(), c.getGreen(), c.getBlue()) > 24 ? 1 : 0;
        }
    return all > 0 && lit * 2 > all;
}
} // namespace

void moveToOwnScreen()
{
    static const testing_support::PrivateScreen ownScreen(1920, 1200);
    if (!ownScreen.displayName().empty())
        setenv("DISPLAY", ownScreen.displayName().c_str(), 1);
    testing_support::ensureWindowManagerAtoms();
}

void runMessageLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

bool waitUntilShown(const juce::Component& window)
{
    for (int waited = 0; waited < shownWithinMs; waited += 10)
    {
        if (showsPanel(window))
            return true;
        runMessageLoop(10);
    }
    return false;
}

bool clickOnScreen(juce::Point<int> point)
{
    juce::ChildProcess xdotool;
    return xdotool.start(juce::StringArray { "xdotool", "mousemove", juce::String(point.x), juce::String(point.y),
                                             "click", "1" },
                         0)
           && xdotool.waitForProcessToFinish(10000) && xdotool.getExitCode() == 0;
}

} // namespace hosting_testing
