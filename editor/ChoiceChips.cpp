/*
 * Builds a row of chips over one parameter, lays them out and lights the one that matches its
 * value. A click goes through choose, which writes the parameter and then relights from the cell,
 * so the row keeps no selection of its own.
 */
#include "editor/ChoiceChips.h"

#include "editor/Fonts.h"
#include "editor/ParameterWrite.h"

#include <cmath>

namespace orx
{
namespace
{
constexpr int chipGap = 4;     // equal-width rows
constexpr int wrapGap = 5;     // wrapping rows, between chips and between lines
constexpr int textPadding = 12;
constexpr int minTextWidth = 18;
} // namespace

ChoiceChips::ChoiceChips(juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                         const juce::StringArray& labels, int valueOffset)
    : apvts(tree), paramId(id), cell(tree.getRawParameterValue(id)), offset(valueOffset)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* chip = chips.add(new Chip(labels[i]));
        chip->onClick = [this, i] { choose(i); };
        addAndMakeVisible(chip);
    }
    updateLit();
}

void ChoiceChips::choose(int i)
{
    writeInGesture(apvts.getParameter(paramId), static_cast<float>(offset + i));
    updateLit();
}

void ChoiceChips::updateLit()
{
    // With offset 1, a value of 2 lights chip 1; a value outside the row lights none.
    const auto value = static_cast<long>(std::lround(cellValue(cell)));
    for (int k = 0; k < chips.size(); ++k)
        chips[k]->setLit(value - offset == k);
}

void ChoiceChips::resized()
{
    const int n = chips.size();
    if (equalWidths)
    {
        // n chips have n - 1 gaps: 3 chips in a width of 200 get (200 - 12 + 4) / 3 = 64 each.
        // jmax avoids a division by zero when the row is empty.
        const int w = (getWidth() - chipGap * n + chipGap) / juce::jmax(n, 1);
        for (int k = 0; k < n; ++k)
            chips[k]->setBounds(k * (w + chipGap), 0, w, chipHeight);
        return;
    }
    const auto font = Fonts::bold(15.f, 0.04f);
    int x = 0, y = 0;
    for (auto* chip : chips)
    {
        const int t = juce::jmax(minTextWidth, static_cast<int>(font.getStringWidthFloat(chip->text)));
        // Without x > 0, a chip wider than the row would leave an empty line above it.
        if (x > 0 && x + t + textPadding > getWidth())
        {
            x = 0;
            y += chipHeight + wrapGap;
        }
        chip->setBounds(x, y, t + textPadding, chipHeight);
        x += t + textPadding + wrapGap;
    }
}

} // namespace orx
