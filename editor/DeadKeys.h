#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

// Dead keys for a text field, on Linux. The toolkit reads keys there without an input method, so
// a key that the keyboard layout makes a dead key (the accents of the Brazilian, Portuguese,
// US-international and other Latin layouts) arrives as its spacing accent, and the letter after
// it arrives alone. A field's input filter passes what it is given through take(), which puts
// them together again as the desktop's programs do: the accent then a letter gives the accented
// letter, the accent then a space the accent alone, the accent then a letter it does not combine
// with both.
//
// What decides is the key the toolkit is handling, as the layout reads it with that key event's
// modifiers: only a key the current layout makes a dead key waits for a letter. A spacing accent
// (the US "~", or AltGr on the Brazilian tilde key) and pasted text go in as they are.
//
// A waiting accent belongs to the text typed next, as the desktop's input methods keep it: the
// composer sees the field's keys before the field does, and its clicks. Backspace takes the
// accent back and deletes nothing; any other key that does not type (an arrow, Ctrl+A, a paste)
// and a click drop it, so that it never lands somewhere else or on a pasted text.
//
// Where the toolkit has no X display (a render server), nothing waits and text goes in as it is.
class DeadKeyComposer : private juce::KeyListener, private juce::MouseListener
{
public:
    // Starts watching the toolkit's key events and the field's keys and clicks: make it before
    // the field can be typed into. The field must outlive it (its input filter may own it).
    explicit DeadKeyComposer(juce::Component& field);
    ~DeadKeyComposer() override;

    // What the field takes instead of newText: nothing while a dead key waits for its letter.
    juce::String take(const juce::String& newText);

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override;
    void mouseDown(const juce::MouseEvent&) override;

    juce::Component& field;
    int waiting = -1; // the dead key waiting for its letter, as a row of the accent table

    JUCE_DECLARE_NON_COPYABLE(DeadKeyComposer)
};

} // namespace orx
