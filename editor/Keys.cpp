#include "editor/Keys.h"

namespace orx
{

Keys::Keys(juce::MidiKeyboardState& keyboardState) : state(&keyboardState) {}

void Keys::mouseDown(const juce::MouseEvent& e) { press(e); }
void Keys::mouseDrag(const juce::MouseEvent&) {}
void Keys::mouseUp(const juce::MouseEvent&) {}
void Keys::press(const juce::MouseEvent&) {}
int Keys::noteAt(juce::Point<float>) const { return baseNote; }

int Keys::whiteToSemi(int k)
{
    static constexpr int semis[] = { 0, 2, 4, 5, 7, 9, 11 };
    return semis[((k % 7) + 7) % 7];
}

} // namespace orx
