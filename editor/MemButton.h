#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orx
{

class OrnivaProcessor;

// One of the 16 memory buttons M1..M16: a click stores the current sound while SAVE is armed and
// recalls the memory otherwise; the popup click offers store, clear, learn a pad and forget it.
class MemButton : public juce::Component
{
public:
    MemButton(OrnivaProcessor& proc, int memorySlot);
    ~MemButton() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // The popup menu as data, and what its result does (both also used by tests).
    juce::PopupMenu menu() const;
    void menuResult(int result);

    bool armed = false; // SAVE is armed (written by the panel's refresh)
    bool blink = false; // blink phase (written by the panel's refresh)
    OrnivaProcessor& processor;
    int slot;
    std::function<void()> onChange;
    bool pressed = false;

private:
    void clear();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MemButton)
};

} // namespace orx
