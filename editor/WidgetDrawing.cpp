#include "editor/Chip.h"
#include "editor/Fonts.h"
#include "editor/Keys.h"
#include "editor/Lcd.h"
#include "editor/MatrixRow.h"
#include "editor/MemButton.h"
#include "editor/Palette.h"
#include "editor/PanelButton.h"
#include "editor/StepGrid.h"
#include "editor/Wheel.h"

namespace orx
{
namespace
{
void plainFace(juce::Graphics& g, juce::Rectangle<int> r, juce::Colour face, const juce::String& text, juce::Colour ink)
{
    g.setColour(face);
    g.fillRect(r);
    g.setColour(ink);
    g.setFont(Fonts::bold(15.f, 0.f));
    g.drawText(text, r, juce::Justification::centred, true);
}
} // namespace

void Chip::paint(juce::Graphics& g)
{
    plainFace(g, getLocalBounds(), lit ? col::accent : col::btnTop, text, lit ? col::ink : col::dim);
}

void PanelButton::paint(juce::Graphics& g)
{
    plainFace(g, getLocalBounds(), col::btnTop, label, lit ? col::accent : colour);
}

void Wheel::paint(juce::Graphics& g) { plainFace(g, getLocalBounds(), col::btnBot, label, col::label); }

void Lcd::paint(juce::Graphics& g)
{
    plainFace(g, getLocalBounds(), col::display, status + "  " + name + "  " + badge,
              highlight ? col::trace2 : col::trace);
}

void MemButton::paint(juce::Graphics& g)
{
    plainFace(g, getLocalBounds(), col::btnTop, "M" + juce::String(slot + 1), col::label);
}

void MatrixRow::paint(juce::Graphics& g) { plainFace(g, getLocalBounds(), col::display, {}, col::trace); }

void StepGrid::paint(juce::Graphics& g) { plainFace(g, getLocalBounds(), col::display, {}, col::trace); }

void Keys::paint(juce::Graphics& g) { plainFace(g, getLocalBounds(), juce::Colour(0xFFECE8DE), {}, col::ink); }

} // namespace orx
