#include "editor/Panel.h"

namespace orx
{

void Panel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF0A0908));
    paintBackground(g);
}

void Panel::paintBackground(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xFF2A2824));
    for (const auto& m : modules)
        g.fillRect(m.area);
}

} // namespace orx
