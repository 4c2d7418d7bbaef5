#include "editor/Panel.h"

#include "editor/UiText.h"
#include "editor/ValueText.h"
#include "factory/FactoryBank.h"
#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"

namespace orx
{
namespace
{
constexpr int heldKnobUpdates = 30;   // the held knob's line stays 29 updates after release
constexpr int controllerUpdates = 30; // the same after a mapped controller last moved
constexpr int learnedUpdates = 60;    // the learned message stands about two seconds
constexpr int messageUpdates = 60;    // and so does a failure message, once it is shown
constexpr int lastPadSlot = 15;       // M16 ends a pad sequence
constexpr int nameLength = 40;

// Said while the controller file is behind the maps the musician learnt.
const juce::String& controllerFailure()
{
    static const juce::String text { "ERRO AO GRAVAR O CONTROLADOR" };
    return text;
}

juce::String threeDigits(int n) { return juce::String(n).paddedLeft('0', 3); }

// "CUTOFF   1.20 kHz": the parameter's name in capitals, three blanks, its value text.
juce::String valueLine(const juce::String& id, juce::RangedAudioParameter& parameter)
{
    return parameter.getName(nameLength).toUpperCase() + "   " + fmtValue(id, &parameter);
}

} // namespace

void Panel::updateLcd()
{
    const auto name = proc.soundName;
    bool highlight = false;

    // The default line names where the current sound came from; it is made again only when that
    // changed, as making it allocates.
    if (const auto source = std::make_tuple(proc.currentMemory, proc.currentFactory, proc.soundCategory);
        source != lcdSource || lcdSourceLine.isEmpty())
    {
        lcdSource = source;
        if (proc.currentMemory >= 0)
            lcdSourceLine = "MEMORY M" + juce::String(proc.currentMemory + 1) + utf8(" · ") + proc.soundCategory;
        else if (proc.currentFactory >= 0)
            lcdSourceLine = proc.soundCategory + utf8(" · FACTORY · ") + threeDigits(proc.currentFactory + 1) + " / "
                            + threeDigits(static_cast<int>(factoryBank().size()));
        else
            lcdSourceLine = proc.soundCategory + utf8(" · USER");
    }
    juce::String status = lcdSourceLine;

    if (proc.saveArmed)
        status = "SAVE: TOQUE NUMA MEMORIA (M1-M16)";

    const char* badge = cellValue(cells.seqon) > 0.5f   ? "SEQ"
                        : cellValue(cells.arpon) > 0.5f ? "ARP"
                        : cellValue(cells.mono) > 0.5f  ? "MONO"
                                                        : "POLY";

    // A knob held with the mouse (even held still) shows its value, and for a while after.
    for (auto* knob : knobs)
        if (knob->param != nullptr && knob->slider.isMouseButtonDown(false))
        {
            lcdDragId = knob->paramId;
            lcdDragTicks = heldKnobUpdates;
        }
    if (lcdDragTicks > 0)
        if (auto* parameter = apvts.getParameter(lcdDragId))
        {
            --lcdDragTicks;
            status = valueLine(lcdDragId, *parameter);
            highlight = true;
        }

    // A committed learn: its message, and the pad sequence moves on to the next memory.
    if (const int learned = proc.lastLearnTarget.exchange(-1); learned >= 0)
    {
        lcdLearnText = "APRENDIDO: " + targetName(learned) + "  =  " + proc.controlLabel(learned);
        lcdLearnTicks = learnedUpdates;
        for (auto& button : memButtons)
            if (button != nullptr)
                button->repaint();
        if (padSeq >= 0 && learned == padSeq && learned < lastPadSlot)
        {
            padSeq = learned + 1;
            proc.startLearn(padSeq);
        }
        else
            padSeq = -1;
    }

    if (const int row = proc.lastCcParam.exchange(-1); row >= 0)
    {
        lcdCcRow = row;
        lcdCcTicks = controllerUpdates;
    }
    if (lcdCcTicks > 0)
    {
        --lcdCcTicks;
        if (lcdCcRow >= 0 && lcdCcRow < static_cast<int>(defs().size()))
        {
            const juce::String id(defs()[static_cast<size_t>(lcdCcRow)].id);
            if (auto* parameter = apvts.getParameter(id))
            {
                status = valueLine(id, *parameter);
                highlight = true;
            }
        }
    }

    // A state the host restored that could not be read is said once, when the panel first sees it.
    if (proc.stateUnreadable)
    {
        proc.stateUnreadable = false;
        showMessage(utf8("ESTADO SALVO NÃO PÔDE SER LIDO"));
    }
    followControllerFile();

    // A failure message stands below the learned message, the learn prompt and the value of a knob
    // or controller being moved, and its time runs only while it is on the line: it waits under
    // them instead of running out unseen.
    const int target = proc.learnTarget.load();
    if (!lcdMessages.isEmpty() && !highlight && lcdLearnTicks == 0 && target < 0)
    {
        status = lcdMessages.shown();
        highlight = true;
        lcdMessages.refreshShown();
    }

    if (lcdLearnTicks > 0)
    {
        --lcdLearnTicks;
        status = lcdLearnText;
        highlight = true;
    }

    if (target >= 0)
    {
        status = "APRENDER " + targetName(target)
                 + (target >= 1000 ? juce::String(": gire o knob do controlador") : utf8(": toque o pad / botão"));
        highlight = true;
    }

    if (status == lcd.status && name == lcd.name && badge == lcd.badge && highlight == lcd.highlight)
        return;
    lcd.status = status;
    lcd.name = name;
    lcd.badge = badge;
    lcd.highlight = highlight;
    lcd.repaint();
}

void Panel::followControllerFile()
{
    // A learn, forget or clear whose file could not be written stands until a later write of the
    // file goes through; it takes the place of the learned message, which would say the learn is
    // kept when it is not.
    const bool behind = proc.controllerFileBehind;
    if (proc.controllerWriteFailures != seenControllerFailures)
    {
        seenControllerFailures = proc.controllerWriteFailures;
        if (behind)
        {
            lcdLearnTicks = 0;
            showStandingMessage(controllerFailure());
        }
    }
    if (!behind && controllerFileWasBehind)
        withdrawMessage(controllerFailure());
    controllerFileWasBehind = behind;
}

void Panel::showMessage(const juce::String& text)
{
    lcdMessages.show(text, messageUpdates);
}

void Panel::showStandingMessage(const juce::String& text)
{
    lcdMessages.showStanding(text, messageUpdates);
    juce::Desktop::getInstance().addGlobalMouseListener(&pressWatch);
}

void Panel::withdrawMessage(const juce::String& text)
{
    lcdMessages.withdraw(text);
    if (!lcdMessages.anyStanding())
        juce::Desktop::getInstance().removeGlobalMouseListener(&pressWatch);
}

void Panel::PressWatch::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent != &panel && !panel.isParentOf(e.eventComponent))
        return;
    panel.lcdMessages.letGo();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

juce::String Panel::targetName(int code) const
{
    if (code >= 0 && code <= lastPadSlot)
        return "M" + juce::String(code + 1);
    if (code == 100)
        return utf8("PRÓXIMO TIMBRE");
    if (code == 101)
        return "TIMBRE ANTERIOR";
    if (code >= 1000 && code - 1000 < static_cast<int>(defs().size()))
        return juce::String(defs()[static_cast<size_t>(code - 1000)].name).toUpperCase();
    return {};
}

} // namespace orx
