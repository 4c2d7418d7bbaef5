/*
 * Turns presses on one memory button into actions on the processor. A plain press only sets
 * `pressed`, and the action waits for a release inside the button; a popup press opens a menu
 * whose result goes to menuResult(). Both paths call onChange afterwards, if it is set.
 */
#include "editor/MemButton.h"

#include "editor/Chip.h"
#include "editor/MenuPresenter.h"
#include "editor/PopupClick.h"
#include "editor/UiText.h"
#include "processor/PluginProcessor.h"

namespace orx
{
namespace
{
// Starts at 1 because a JUCE popup menu gives 0 when it is dismissed.
enum MenuItem { storeItem = 1, clearItem, learnItem, forgetItem };
} // namespace

MemButton::MemButton(OrnivaProcessor& proc, int memorySlot) : processor(proc), slot(memorySlot) {}

void MemButton::mouseDown(const juce::MouseEvent& e)
{
    if (isPopupClick(e))
    {
        menus::show(menu(), juce::PopupMenu::Options().withTargetComponent(this),
                    [safe = juce::Component::SafePointer<MemButton>(this)](int result) {
                        // The result can arrive after the button is gone; the SafePointer is null
                        // by then and the choice is dropped.
                        if (safe != nullptr)
                            safe->menuResult(result);
                    });
        return;
    }
    pressed = true;
    repaint();
}

void MemButton::mouseUp(const juce::MouseEvent& e)
{
    // A popup press never sets `pressed`, so its release must not store or recall.
    if (!pressed)
        return;
    pressed = false;
    if (releasedInside(e, *this))
    {
        // Asks the processor itself, since `armed` is only the copy written by the panel's
        // refresh.
        if (processor.saveArmed)
            processor.storeMemory(slot);
        else
            processor.recallMemory(slot); // an empty memory loads nothing
        if (onChange)
            onChange();
    }
    repaint();
}

juce::PopupMenu MemButton::menu() const
{
    // The slot is checked before it indexes the array; a slot out of range counts as empty and
    // greys out the clear item.
    const bool filled = isMemorySlot(slot) && processor.memories[static_cast<size_t>(slot)].isFilled();
    const auto label = processor.controlLabel(slot);
    juce::PopupMenu m;
    m.addItem(storeItem, "Guardar o som atual aqui");
    m.addItem(clearItem, utf8("Apagar esta memória"), filled);
    m.addSeparator();
    m.addItem(learnItem, utf8("Aprender pad / botão do controlador..."));
    m.addItem(forgetItem, "Esquecer o controlador" + (label.isEmpty() ? juce::String() : " (" + label + ")"),
              label.isNotEmpty());
    return m;
}

void MemButton::menuResult(int result)
{
    switch (result)
    {
        case storeItem: processor.storeMemory(slot); break;
        case clearItem: clear(); break;
        case learnItem: processor.startLearn(slot); break;
        case forgetItem: processor.forgetController(slot); break;
        // A dismissed menu lands here and changes nothing, though onChange still runs.
        default: break;
    }
    if (onChange)
        onChange();
}

// Empties the memory; the current sound stays, it only stops counting as this memory.
void MemButton::clear()
{
    if (!isMemorySlot(slot))
        return;
    auto& memory = processor.memories[static_cast<size_t>(slot)];
    memory.name = {};
    memory.state = {};
    // No memory is current from here on; if another slot is the current one, it stays so.
    if (processor.currentMemory == slot)
        processor.currentMemory = -1;
}

} // namespace orx
