#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop the hosting tests open the plug-ins' editors on.
namespace hosting_testing
{

// Moves the test program onto a virtual screen of its own, of one size whatever screen the tests
// run on, where no other test program's window can cover what a test looks at. One screen for the
// whole program: a plug-in library, once loaded, keeps the display it opened first. Call before the
// toolkit's GUI starts.
void moveToOwnScreen();

void runMessageLoop(int ms);

// Waits, running the message loop, until the host's window shows the plug-in's panel rather than
// the host's black fill: most pixels of a patch in its middle are lit (the panel's darkest metal
// is brighter than the threshold). False when it does not within ten seconds.
bool waitUntilShown(const juce::Component& window);

// A click of the left button at a point of the screen, made by the X server as a user's click
// (xdotool), so that it reaches whichever window lies there. False when it could not be made.
bool clickOnScreen(juce::Point<int> point);

} // namespace hosting_testing
