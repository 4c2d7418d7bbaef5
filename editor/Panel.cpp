/*
 * Constructs the panel and supplies the factories and layout helpers that its building code uses.
 * Each control factory creates a control, stores it in one of the panel's owned arrays, places it
 * under the given parent or the panel itself, and returns a plain pointer for the caller to
 * position. The tick timer runs from the end of construction until the destructor stops it.
 */
#include "editor/Panel.h"

#include "editor/Palette.h"
#include "processor/PluginProcessor.h"

namespace orx
{
namespace
{
constexpr int tooltipDelayMs = 900;
} // namespace

Panel::Panel(OrnivaProcessor& processor)
    : cells(processor.apvts),
      proc(processor),
      apvts(processor.apvts),
      display(processor),
      keys(processor.keyboardState),
      pitchWheel("PITCH", true),
      modWheel("MOD", false),
      browseBtn("BROWSE", 16.f, col::label),
      advBtn("ADVANCED", 16.f, col::label),
      octDownBtn("OCT -", 15.f, col::label),
      octUpBtn("OCT +", 15.f, col::label),
      saveBtn("SAVE", 16.f, col::accent),
      tooltips(this, tooltipDelayMs)
{
    keys.setOpaque(true);
    setOpaque(true);
    build();
    startTimer(tickPeriodMs);
}

Panel::~Panel()
{
    // Timer is a base class and outlives the panel's members, so the ticks are ended before any of
    // those members go.
    stopTimer();
    // The desktop keeps a plain pointer to the listener, so it is taken off before pressWatch is
    // destroyed; removing one that is not registered does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener(&pressWatch);
}

void Panel::resized() {}

juce::Rectangle<int> Panel::inner(juce::Rectangle<int> moduleArea)
{
    // A module too small for the margins gives an empty size: a width of 20 becomes 0, not -8.
    return { moduleArea.getX() + 14, moduleArea.getY() + 12, juce::jmax(moduleArea.getWidth() - 28, 0),
             juce::jmax(moduleArea.getHeight() - 24, 0) };
}

void Panel::placeKnobRow(const juce::Array<Knob*>& row, int x0, int width, int top)
{
    const int n = row.size();
    if (n == 0)
        return;
    const int column = width / n;
    const int half = width / (2 * n);
    for (int k = 0; k < n; ++k)
    {
        auto* knob = row[k];
        // The centres keep the column spacing even when a knob needs more room than its column: a
        // size 34 knob in a 50 wide column gets 62, so neighbouring bounds overlap by 12.
        const int w = juce::jmax(column, static_cast<int>(knob->size) + 28);
        const int h = static_cast<int>(knob->size + 28.f + 16.f);
        knob->setBounds(x0 + half + k * column - w / 2, top, w, h);
    }
}

ModuleInfo& Panel::module(const juce::String& title, juce::Rectangle<int> area, juce::Colour led)
{
    modules.push_back({ title, area, led, {}, juce::Colours::transparentBlack, {} });
    return modules.back();
}

namespace
{
// The control is made visible first because addChildComponent leaves that flag alone. The parent
// only shows the control; the panel's arrays own it.
void place(juce::Component& owner, juce::Component& control, juce::Component* parent)
{
    control.setVisible(true);
    (parent != nullptr ? *parent : owner).addChildComponent(control);
}
} // namespace

ChoiceChips* Panel::choice(const char* id, juce::StringArray labels, int offset, juce::Component* parent)
{
    auto* row = choices.add(new ChoiceChips(apvts, id, labels, offset));
    place(*this, *row, parent);
    return row;
}

Knob* Panel::knob(const char* id, const juce::String& label, float size, juce::Component* parent)
{
    auto* k = knobs.add(new Knob(apvts, label, size));
    k->bind(id);
    place(*this, *k, parent);
    return k;
}

Chip* Panel::toggle(const char* id, const juce::String& label, juce::Component* parent)
{
    auto* chip = chips.add(new Chip(label));
    // The click finds its parameter through this property; if the id is unknown, the click only
    // refreshes the chips.
    chip->getProperties().set("pid", juce::String(id));
    toggleCells.emplace_back(chip, apvts.getRawParameterValue(id));
    // The chip owns this callback, so the chip outlives every call of it.
    chip->onClick = [this, chip] {
        if (auto* parameter = apvts.getParameter(chip->getProperties()["pid"].toString()))
        {
            // The value is normalised: above 0.5 counts as on and goes to 0, while 0.5 or less
            // goes to 1. The gesture around the write lets the host treat it as one edit.
            const float x = parameter->getValue();
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(x > 0.5f ? 0.f : 1.f);
            parameter->endChangeGesture();
        }
        refreshChips();
    };
    place(*this, *chip, parent);
    return chip;
}

Chip* Panel::action(const juce::String& label, std::function<void()> onClick, juce::Component* parent)
{
    auto* chip = chips.add(new Chip(label));
    chip->onClick = std::move(onClick);
    place(*this, *chip, parent);
    return chip;
}

MenuChip* Panel::menuChip(const char* id, const juce::String& prefix, juce::Component* parent)
{
    auto* chip = menuChips.add(new MenuChip(proc, id, prefix));
    place(*this, *chip, parent);
    return chip;
}

} // namespace orx
