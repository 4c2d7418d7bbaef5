#include "editor/Panel.h"

#include "editor/MenuPresenter.h"
#include "editor/PopupClick.h"
#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"

namespace orx
{
namespace
{
constexpr int parameterCodeBase = 1000;
} // namespace

void Panel::mouseDown(const juce::MouseEvent& e)
{
    // The slider has already taken the press as any press; the panel only adds the menu.
    auto* knob = knobForMenu(e);
    if (knob == nullptr)
        return;
    const int code = knobCode(*knob);
    menus::show(knobMenu(code), juce::PopupMenu::Options().withTargetComponent(knob),
                [panel = juce::Component::SafePointer<Panel>(this), safeKnob = juce::Component::SafePointer<Knob>(knob),
                 code](int result) {
                    if (panel != nullptr)
                        panel->knobMenuResult(result, safeKnob.getComponent(), code);
                });
}

Knob* Panel::knobForMenu(const juce::MouseEvent& e)
{
    auto* slider = dynamic_cast<juce::Slider*>(e.eventComponent);
    if (slider == nullptr || !isPopupClick(e))
        return nullptr;
    auto* knob = dynamic_cast<Knob*>(slider->getParentComponent());
    if (knob == nullptr || knob->param == nullptr || knobCode(*knob) < 0)
        return nullptr;
    return knob;
}

int Panel::knobCode(const Knob& knob)
{
    const auto& table = defs();
    for (int row = static_cast<int>(table.size()) - 1; row >= 0; --row)
        if (knob.paramId == table[static_cast<size_t>(row)].id)
            return parameterCodeBase + row;
    return -1;
}

juce::PopupMenu Panel::knobMenu(int code) const
{
    // The controller is named as the menu opens; a later learn does not change an open menu.
    const auto label = proc.controlLabel(code);
    juce::PopupMenu menu;
    menu.addItem(learnItem, "Aprender knob do controlador (gire o knob depois)");
    menu.addItem(forgetItem, label.isEmpty() ? juce::String("Esquecer o controlador")
                                             : "Esquecer o controlador (" + label + ")",
                 label.isNotEmpty());
    menu.addSeparator();
    menu.addItem(resetItem, "Voltar ao valor original");
    return menu;
}

void Panel::knobMenuResult(int result, Knob* knob, int code)
{
    switch (result)
    {
        case learnItem:
            proc.startLearn(code);
            break;
        case forgetItem:
            proc.forgetController(code);
            break;
        case resetItem:
            // The parameter the knob is bound to now: a slot knob may have been rebound meanwhile.
            if (knob != nullptr && knob->param != nullptr)
            {
                auto* parameter = knob->param;
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost(parameter->getDefaultValue());
                parameter->endChangeGesture();
            }
            break;
        default:
            break;
    }
}

} // namespace orx
