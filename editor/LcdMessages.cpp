/*
 * Keeps the messages as a stack whose back is on the line; only that entry counts down, so covered
 * ones keep their remaining refreshes.
 */
#include "editor/LcdMessages.h"

#include <algorithm>

namespace orx
{

void LcdMessages::show(const juce::String& text, int refreshes)
{
    // The same text goes even if it was standing, and comes back as a timed message.
    std::erase_if(waiting, [&](const Message& m) { return !m.standing || m.text == text; });
    waiting.push_back({ text, refreshes, false, false });
}

void LcdMessages::showStanding(const juce::String& text, int refreshes)
{
    std::erase_if(waiting, [&](const Message& m) { return m.text == text; });
    waiting.push_back({ text, refreshes, true, true });
}

bool LcdMessages::withdraw(const juce::String& text)
{
    return std::erase_if(waiting, [&](const Message& m) { return m.text == text; }) > 0;
}

// Leaves `standing` set, so a later show() with another text still keeps these.
void LcdMessages::letGo()
{
    for (auto& m : waiting)
        m.held = false;
}

juce::String LcdMessages::shown() const
{
    return waiting.empty() ? juce::String() : waiting.back().text;
}

void LcdMessages::refreshShown()
{
    if (waiting.empty() || waiting.back().held)
        return;
    // A count of 2 goes at the second call.
    if (--waiting.back().refreshes <= 0)
        waiting.pop_back();
}

bool LcdMessages::anyStanding() const
{
    return std::any_of(waiting.begin(), waiting.end(), [](const Message& m) { return m.held; });
}

} // namespace orx
