#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orx
{

// A small push chip: a toggle or action chip on its own, a cell of a choice row, or the face of a
// menu chip. Clicks on release inside; a popup click never presses it.
class Chip : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Chip(const juce::String& chipText = {});
    ~Chip() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Sets the lit flag and repaints only when it changes.
    void setLit(bool shouldBeLit);

    std::function<void()> onClick;
    std::function<void(const juce::MouseEvent&)> onRightClick;
    juce::String text;
    float fontSize = 15.f;
    bool lit = false;
    bool pressed = false;
    juce::Colour litColour; // transparent: the accent colour

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Chip)
};

// True when a mouse-up at this position lies inside a component of this size, by its whole-unit
// position as the chips and buttons test it.
bool releasedInside(const juce::MouseEvent& e, const juce::Component& c);

} // namespace orx
