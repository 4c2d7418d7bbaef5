/*
 * A click turns the parameter's choices into a popup menu, shows it through menus::show and hands
 * the answer to choose, which writes the parameter and refreshes the text. Both menu and write
 * look the parameter up again by id, while refresh reads the pointer stored at construction.
 */
#include "editor/MenuChip.h"

#include "editor/MenuPresenter.h"
#include "editor/ParameterWrite.h"
#include "processor/PluginProcessor.h"

namespace orx
{

MenuChip::MenuChip(OrnivaProcessor& proc, const juce::String& id, const juce::String& textPrefix)
    : processor(proc), paramId(id), prefix(textPrefix), parameter(proc.apvts.getParameter(id))
{
    onClick = [this] { openMenu(); };
    refresh();
}

void MenuChip::refresh()
{
    // The text is made again only when the value moved: making it allocates on every tick.
    if (parameter == nullptr || parameter->getValue() == shownValue)
        return;
    // The field starts at -1, outside the 0..1 range, so the constructor's refresh makes the first
    // text whatever the value is.
    shownValue = parameter->getValue();
    const auto newText = prefix + parameter->getCurrentValueAsText();
    if (newText == text)
        return;
    text = newText;
    repaint();
}

juce::PopupMenu MenuChip::choiceMenu() const
{
    juce::PopupMenu menu;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor.apvts.getParameter(paramId));
    if (choice == nullptr)
        return menu;
    const int current = choice->getIndex();
    // Ids start at 1 because a popup menu reports 0 when it is dismissed.
    for (int i = 0; i < choice->choices.size(); ++i)
        menu.addItem(i + 1, choice->choices[i], true, i == current);
    return menu;
}

void MenuChip::openMenu()
{
    const auto menu = choiceMenu();
    if (menu.getNumItems() == 0)
        return;
    // The answer comes after this method has returned, when the chip may already be gone, so the
    // callback holds a SafePointer that turns null with it.
    menus::show(menu, juce::PopupMenu::Options().withTargetComponent(this),
                [safe = juce::Component::SafePointer<MenuChip>(this)](int result) {
                    if (safe != nullptr)
                        safe->choose(result);
                });
}

void MenuChip::choose(int result)
{
    if (result <= 0)
        return;
    // The id is turned back into an index: the third item has id 3 and passes 2.
    writeInGesture(processor.apvts.getParameter(paramId), static_cast<float>(result - 1));
    refresh();
}

} // namespace orx
