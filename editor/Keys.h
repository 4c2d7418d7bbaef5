#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Drawing.h"

#include <array>

namespace orx
{

// The on-screen keyboard: 29 white keys from the base note, played with the mouse into the
// processor's keyboard state (channel 1); the press height gives the velocity.
class Keys : public juce::Component
{
public:
    explicit Keys(juce::MidiKeyboardState& keyboardState);
    // Releases the key the mouse still holds, if any.
    ~Keys() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Hit test and note-on at the event's position.
    void press(const juce::MouseEvent& e);

    // The note under a position (black keys first), and the semitone of white key k (0..6).
    int noteAt(juce::Point<float> position) const;
    static int whiteToSemi(int k);

    // Sends the held note's note-off, if any, and forgets it (also used by the octave buttons).
    void release();

    static constexpr int whiteKeys = 29;

    int baseNote = 36;
    juce::MidiKeyboardState* state;
    int heldNote = -1;
    std::array<bool, 128> lit {};

    // The keys are kept as a picture on the device's pixel grid, remade when a key lights or the
    // octave moves; off, they are drawn on every paint (tests compare the two).
    static inline bool keepAsPicture = true;

private:
    int whiteNote(int k) const;
    void paintKeys(juce::Graphics& g) const;

    DeviceLayer picture;
    std::array<bool, 128> litInPicture {};
    int baseNoteInPicture = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Keys)
};

} // namespace orx
