#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orx
{

// The LCD strip of the header: the status line, the sound name and the mode badge, with a step
// arrow at each end. A release in an end zone steps the sound; anywhere else it clicks.
class Lcd : public juce::Component
{
public:
    Lcd() = default;
    ~Lcd() override = default;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    std::function<void(int)> onStep; // -1 or +1
    std::function<void()> onClick;

    juce::String status;
    juce::String name;
    juce::String badge;    // "SEQ", "ARP", "MONO" or "POLY"
    bool highlight = false; // a message stands on the status line

    static constexpr float stepZone = 64.f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Lcd)
};

} // namespace orx
