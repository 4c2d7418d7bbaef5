#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orx
{

// The PITCH wheel (bipolar, -1..1, springs back to 0) or the MOD wheel (0..1, stays where it is
// left). Dragging up raises the value; height - 40 pixels cover the whole range.
class Wheel : public juce::Component
{
public:
    Wheel(const juce::String& labelText, bool isBipolar);
    // A wheel still held is let go as on release: the PITCH wheel springs back.
    ~Wheel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    std::function<void(float)> onChange;
    float value = 0.f;
    bool bipolar;
    juce::String label;
    bool dragging = false;
    float valueAtDown = 0.f;
    float yAtDown = 0.f;

private:
    // Ends a drag: a bipolar wheel springs back to 0 and raises onChange(0), and true tells the
    // caller to repaint it; the MOD wheel stays where it is.
    bool letGo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Wheel)
};

} // namespace orx
