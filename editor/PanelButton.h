#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orx
{

// One of the raised push buttons of the panel frame (BROWSE, ADVANCED, OCT -, OCT +, SAVE).
// Any button presses it, and it clicks on release inside.
class PanelButton : public juce::Component
{
public:
    PanelButton(const juce::String& labelText, float labelFontSize, juce::Colour labelColour);
    ~PanelButton() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Sets the lit flag and repaints only when it changes.
    void setLit(bool shouldBeLit);

    std::function<void()> onClick;
    juce::String label;
    float fontSize;
    juce::Colour colour; // the label's colour while not lit
    bool pressed = false;
    bool lit = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelButton)
};

} // namespace orx
