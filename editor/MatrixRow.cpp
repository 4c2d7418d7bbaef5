#include "editor/MatrixRow.h"

#include "editor/MenuPresenter.h"
#include "editor/ParameterWrite.h"
#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace orx
{
namespace
{
constexpr float untouchedAmount = 0.001f; // below this a slot counts as without amount
constexpr float amountOnFirstChoice = 0.35f;
constexpr float fineDragFactor = 0.2f;    // with Shift held
} // namespace

MatrixRow::MatrixRow(OrnivaProcessor& proc, int slotIndex)
    : processor(proc),
      index(slotIndex),
      srcId("m" + juce::String(slotIndex + 1) + "src"),
      dstId("m" + juce::String(slotIndex + 1) + "dst"),
      amtId("m" + juce::String(slotIndex + 1) + "amt"),
      srcCell(proc.apvts.getRawParameterValue(srcId)),
      dstCell(proc.apvts.getRawParameterValue(dstId)),
      amtCell(proc.apvts.getRawParameterValue(amtId))
{
    refresh();
}

// A row can go while the mouse still drags its amount (the editor closes under it): the host is
// told that the gesture ended, as the release would have told it.
MatrixRow::~MatrixRow() { endDrag(); }

// Width of each of the three zones: source, destination (6 pixels wider) and amount.
float MatrixRow::third() const { return static_cast<float>(getWidth() - 12) / 3.f; }

void MatrixRow::mouseDown(const juce::MouseEvent& e)
{
    const float x = e.position.x;
    if (x < third())
    {
        menu(srcId, modSrcNames());
        return;
    }
    if (x < 2.f * third() + 6.f)
    {
        menu(dstId, modDstNames());
        return;
    }
    dragging = true;
    amtAtDown = lastAmt;
    auto* amount = processor.apvts.getParameter(amtId);
    if (amount != nullptr)
        amount->beginChangeGesture();
    if (e.getNumberOfClicks() >= 2)
    {
        writeValue(amount, 0.f);
        refresh();
    }
}

void MatrixRow::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const float distance = std::round(e.position.x - e.mouseDownPosition.x);
    const float factor = e.mods.isShiftDown() ? fineDragFactor : 1.f;
    const float v = juce::jlimit(-1.f, 1.f, distance / (third() * 0.5f) * factor + amtAtDown);
    writeValue(processor.apvts.getParameter(amtId), v);
    refresh();
}

void MatrixRow::mouseUp(const juce::MouseEvent&) { endDrag(); }

void MatrixRow::endDrag()
{
    if (dragging)
        if (auto* amount = processor.apvts.getParameter(amtId))
            amount->endChangeGesture();
    dragging = false;
}

void MatrixRow::menu(const juce::String& id, const juce::StringArray& names)
{
    menus::show(choiceMenu(id, names), juce::PopupMenu::Options().withTargetComponent(this),
                [safe = juce::Component::SafePointer<MatrixRow>(this), id](int result) {
                    if (safe != nullptr)
                        safe->choose(id, result);
                });
}

juce::PopupMenu MatrixRow::choiceMenu(const juce::String& id, const juce::StringArray& names) const
{
    const int current = static_cast<int>(rawValue(processor.apvts, id));
    juce::PopupMenu m;
    for (int i = 0; i < names.size(); ++i)
        m.addItem(i + 1, names[i], true, i == current);
    return m;
}

// A source or destination chosen: a slot that had no amount gets an audible one at once.
void MatrixRow::choose(const juce::String& id, int result)
{
    if (result <= 0)
        return;
    writeInGesture(processor.apvts.getParameter(id), static_cast<float>(result - 1));
    if (std::abs(rawValue(processor.apvts, amtId)) < untouchedAmount)
    {
        writeValue(processor.apvts.getParameter(amtId), amountOnFirstChoice);
        refresh();
    }
    refresh();
}

} // namespace orx
