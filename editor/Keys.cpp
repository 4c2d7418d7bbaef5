#include "editor/Keys.h"

namespace orx
{
namespace
{
constexpr int channel = 1;
constexpr float blackHalfWidth = 0.3f;  // of a white key's width, either side of the boundary
constexpr float blackDepth = 0.6f;      // of the keyboard's height
constexpr float blackTop = -4.f;        // a press just above the keys still finds a black key

// White key k (0..6 of an octave) has a black key to its right: C, D, F, G and A.
bool hasBlackAfter(int k) { return k != 2 && k != 6; }
} // namespace

Keys::Keys(juce::MidiKeyboardState& keyboardState) : state(&keyboardState) {}

// The keys can go while the mouse holds one (the editor closes under it); no mouse-up follows,
// and the note would sound until the next all-notes-off.
Keys::~Keys() { release(); }

int Keys::whiteToSemi(int k)
{
    static constexpr int semis[] = { 0, 2, 4, 5, 7, 9, 11 };
    return semis[((k % 7) + 7) % 7];
}

int Keys::whiteNote(int k) const { return baseNote + 12 * (k / 7) + whiteToSemi(k % 7); }

int Keys::noteAt(juce::Point<float> p) const
{
    const float kw = static_cast<float>(getWidth()) / static_cast<float>(whiteKeys);
    const float blackBottom = blackDepth * static_cast<float>(getHeight());
    if (p.y >= blackTop && p.y < blackBottom)
        for (int i = 0; i < whiteKeys - 1; ++i)
        {
            if (!hasBlackAfter(i % 7))
                continue;
            const float boundary = static_cast<float>(i + 1) * kw;
            if (p.x >= boundary - blackHalfWidth * kw && p.x < boundary + blackHalfWidth * kw)
                return whiteNote(i) + 1;
        }
    const int k = juce::jlimit(0, whiteKeys - 1, static_cast<int>(p.x / kw));
    return whiteNote(k);
}

void Keys::press(const juce::MouseEvent& e)
{
    const int note = noteAt(e.position);
    heldNote = note;
    const float velocity = juce::jlimit(0.3f, 1.f, 0.75f * e.position.y / static_cast<float>(getHeight()) + 0.35f);
    // The keyboard state has no notes above 127: the top keys of the highest octave stay silent.
    if (note < 128)
        state->noteOn(channel, note, velocity);
}

void Keys::release()
{
    if (heldNote >= 0 && heldNote < 128)
        state->noteOff(channel, heldNote, 0.f);
    heldNote = -1;
}

void Keys::mouseDown(const juce::MouseEvent& e) { press(e); }

// A glissando: each new key releases the previous one before it sounds.
void Keys::mouseDrag(const juce::MouseEvent& e)
{
    if (noteAt(e.position) == heldNote)
        return;
    release();
    press(e);
}

void Keys::mouseUp(const juce::MouseEvent&) { release(); }

} // namespace orx
