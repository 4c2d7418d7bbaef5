#include "editor/Display.h"

#include "editor/Palette.h"
#include "processor/PluginProcessor.h"

namespace orx
{

Display::Display(OrnivaProcessor& proc) : processor(proc), clockMs([] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

Display::~Display() = default;

void Display::paint(juce::Graphics& g)
{
    g.setColour(col::display);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.f);
}

} // namespace orx
