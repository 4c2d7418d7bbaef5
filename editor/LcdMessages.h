#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orx
{

// The messages waiting for the LCD's status line, newest on top: the top one is the one shown.
//
// A message is shown for a number of refreshes, counted only while it is on the line. A standing
// one (a file or the work not kept) does not count down at all: it stays until what it says is no
// longer so (it is withdrawn) or the musician lets it go with a press, and a newer message only
// covers it for a while. So no failure goes unread because another came after it: each one that
// stands shows again once the ones above it are gone, and a press lets them all run their time,
// newest first.
class LcdMessages
{
public:
    // A message that goes once it has been read for its refreshes. A newer one takes the place of
    // an earlier message of this kind that is still waiting: only the latest is worth reading.
    void show(const juce::String& text, int refreshes);
    // A message that stands; the same text already waiting is moved to the top and stands again.
    void showStanding(const juce::String& text, int refreshes);
    // Takes off every message with this text, and only those; true when one was there.
    bool withdraw(const juce::String& text);
    // A press on the panel: the standing messages count down from now on.
    void letGo();
    void clear() { waiting.clear(); }

    // The message on the line (empty when none).
    juce::String shown() const;
    // One refresh with the top message on the line: counts it down, and it goes when read.
    void refreshShown();

    bool isEmpty() const { return waiting.empty(); }
    bool anyStanding() const;
    // The refreshes the top message still has; 0 when none is waiting.
    int refreshesLeft() const { return waiting.empty() ? 0 : waiting.back().refreshes; }

private:
    struct Message
    {
        juce::String text;
        int refreshes = 0;
        bool standing = false; // of the standing kind, let go or not
        bool held = false;     // standing and not yet let go: not counting down
    };
    std::vector<Message> waiting; // oldest first
};

} // namespace orx
