/*
 * Creates and places the controls of the front panel and connects them to the parameters and the
 * processor. build runs one function per section; a section typically opens a module, makes knobs
 * and chips, positions them from its rectangle and enters the knobs in the list of the module
 * opened last, so the module has to come first. User actions go the other way: a callback calls a
 * small function that writes to the processor or a parameter and refreshes what shows it. The
 * callbacks capture the panel by reference and so rely on it outliving its controls.
 */
#include "editor/Panel.h"

#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/ParameterWrite.h"
#include "editor/ScopeMath.h"
#include "processor/PluginProcessor.h"

#include <string>
#include <tuple>

namespace orx
{
namespace
{
using Rect = juce::Rectangle<int>;

// Limits for the keyboard's base note. They lie six octaves apart, so steps of 12 from 12 land
// exactly on 84.
constexpr int lowestBaseNote = 12;
constexpr int highestBaseNote = 84;
constexpr int octave = 12;
constexpr float macroCentre = 0.5f;

// ---- the front panel's actions ---------------------------------------------------------------

void repaintMemories(Panel& p)
{
    // The slots are filled one by one in buildMemories and are null until then.
    for (auto& button : p.memButtons)
        if (button != nullptr)
            button->repaint();
}

void toggleAdvanced(Panel& p)
{
    if (p.page == nullptr)
        return;
    // The page's own visibility is the state; the button's light is copied from it, so the two
    // cannot drift apart here.
    const bool show = !p.page->isVisible();
    p.page->setVisible(show);
    p.advBtn.setLit(show);
    p.repaint();
}

// Velocity to volume off, or back on at half when it was off. The amount itself is on the
// ADVANCED page.
void toggleVelocity(Panel& p)
{
    // Amounts up to 0.01 count as off. An amount of 0.3 becomes 0 and the next press writes 0.5,
    // as the former amount is not kept.
    writeInGesture(p.apvts.getParameter("veltoa"), rawValue(p.apvts, "veltoa") > 0.01f ? 0.f : 0.5f);
    p.refreshChips();
}

// "chorus" holds CHORUS I in bit 0 and CHORUS II in bit 1.
void flipChorus(Panel& p, int bit)
{
    p.proc.setValue("chorus", static_cast<float>(static_cast<int>(rawValue(p.apvts, "chorus")) ^ bit));
    p.refreshChips();
}

void setMono(Panel& p, bool mono)
{
    p.proc.setValue("mono", mono ? 1.f : 0.f);
    p.refreshChips();
}

// The arpeggiator and the sequencer take turns: switching one on switches the other off.
void flipPerformer(Panel& p, const char* id, const char* other)
{
    // With the arpeggiator running, a press on SEQ 64 sets seqon to 1 and then arpon to 0.
    // Switching off writes just the parameter's own 0, so both can be off together.
    const bool wasOn = rawValue(p.apvts, id) > 0.5f;
    p.proc.setValue(id, wasOn ? 0.f : 1.f);
    if (!wasOn)
        p.proc.setValue(other, 0.f);
    p.refreshChips();
}

void placeMatrixRows(Panel& p)
{
    // Rows are made anew because each gets its slot in the constructor. The old ones leave the
    // panel and are then deleted by clear(true), so no pointer to a row may be kept across this
    // call.
    for (auto* row : p.frontRows)
        p.removeChildComponent(row);
    p.frontRows.clear(true);
    const auto in = Panel::inner(L::matrix);
    for (int k = 0; k < 4; ++k)
    {
        // Slots count from 0 here: an offset of 4 gives slots 4 to 7, which the chip shows as 5-8.
        auto* row = p.frontRows.add(new MatrixRow(p.proc, p.matrixOffset + k));
        p.addAndMakeVisible(row);
        // Rows are 25 high and start 33 apart, at 34, 67, 100 and 133 below the inner top, which
        // leaves 8 between them.
        row->setBounds(in.getX(), in.getY() + 34 + 33 * k, in.getWidth(), 25);
    }
}

// Shows modulation slots 5 to 8 in the four front rows, or 1 to 4 again.
void flipMatrixPage(Panel& p)
{
    // Changed before placeMatrixRows is called, as that reads the offset to choose the slots.
    p.matrixOffset = p.matrixOffset == 0 ? 4 : 0;
    const juce::String text = p.matrixOffset == 4 ? "5-8" : "1-4";
    if (p.pageChip->text != text)
    {
        p.pageChip->text = text;
        p.pageChip->repaint();
    }
    placeMatrixRows(p);
}

void toggleSave(Panel& p)
{
    // Arms or disarms saving; no memory is written here. The flag lives in the processor, which
    // the memory buttons are given too.
    p.proc.saveArmed = !p.proc.saveArmed;
    p.saveBtn.setLit(p.proc.saveArmed);
}

void memoryChanged(Panel& p)
{
    // The light is set from the flag again in case the memory button's press altered it.
    p.saveBtn.setLit(p.proc.saveArmed);
    repaintMemories(p);
    p.updateLcd();
}

void centreMacros(Panel& p)
{
    // The ids run from mac1 to mac8. The temporary string behind c_str() lives until setValue
    // returns, so the pointer holds for the call but must not be kept.
    for (int k = 1; k <= 8; ++k)
        p.proc.setValue(("mac" + std::to_string(k)).c_str(), macroCentre);
}

// Moves the keyboard by an octave within its range; a key held by the mouse is let go first, as
// its note would otherwise never end.
void shiftOctave(Panel& p, int semitones)
{
    // From 80 an octave up asks for 92 and is held to 84, a move of 4 notes. From 84 it stays at
    // 84, and the return below then leaves a held key sounding.
    const int base = juce::jlimit(lowestBaseNote, highestBaseNote, p.keys.baseNote + semitones);
    if (base == p.keys.baseNote)
        return;
    p.keys.release();
    p.keys.baseNote = base;
    p.keys.repaint();
}

// ---- building --------------------------------------------------------------------------------

juce::Array<Knob*> knobRow(Panel& p, std::initializer_list<std::tuple<const char*, const char*>> knobs, float size)
{
    // Makes the knobs in the order given and returns plain pointers for placing. It enters them in
    // no module list; that is left to enterRow.
    juce::Array<Knob*> row;
    for (const auto& [id, label] : knobs)
        row.add(p.knob(id, label, size));
    return row;
}

// Enters knobs in the list of the module made last.
void enterRow(Panel& p, const juce::Array<Knob*>& row)
{
    // Needs a module to have been opened, and must run before the next one is, or the knobs would
    // be listed under the wrong module.
    for (auto* k : row)
        p.modules.back().controls.add(k);
}

void buildHeader(Panel& p)
{
    p.addAndMakeVisible(p.lcd);
    p.lcd.setBounds(L::lcd);
    // A step can land on another sound, so both the display and the memory buttons are refreshed
    // after it.
    p.lcd.onStep = [&p](int dir) {
        p.proc.stepSound(dir);
        p.updateLcd();
        repaintMemories(p);
    };
    p.lcd.onClick = [&p] { p.showBrowseMenu(); };

    p.addAndMakeVisible(p.browseBtn);
    p.browseBtn.setBounds(L::browse);
    p.browseBtn.onClick = [&p] { p.showBrowseMenu(); };
    p.addAndMakeVisible(p.advBtn);
    p.advBtn.setBounds(L::adv);
    p.advBtn.onClick = [&p] { toggleAdvanced(p); };
}

void buildOsc1(Panel& p)
{
    const auto in = Panel::inner(L::osc1);
    p.module("OSC 1", L::osc1, col::ledOsc);
    juce::StringArray modes;
    for (const auto* name : scope::modeNames)
        modes.add(name);
    p.o1modeChips = p.choice("o1mode", modes, 0);
    p.o1modeChips->setBounds(in.getX(), in.getY() + 32, in.getWidth(), 56);

    // Made on the level and unlabelled; the refresh binds and labels them by the mode.
    juce::Array<Knob*> slots;
    // slot is a reference into the panel's own array, so the assignment stores the new knob there
    // while the same expression passes it to the local row.
    for (auto*& slot : p.osc1Slots)
        slots.add(slot = p.knob("o1lvl", {}, 44.f));
    Panel::placeKnobRow(slots, in.getX(), in.getWidth(), in.getBottom() - 90);
    enterRow(p, slots);
}

void buildOsc2(Panel& p)
{
    const auto in = Panel::inner(L::osc2);
    p.module("OSC 2", L::osc2, col::ledOsc);
    p.o2modeChips = p.choice("o2mode", { "ANALOG", "FM", "WAVETABLE" }, 0);
    // The 62 taken off the width leaves room for the SYNC chip: 58 for the chip and 4 between
    // them.
    p.o2modeChips->setBounds(in.getX(), in.getY() + 32, in.getWidth() - 62, 56);
    p.syncChip = p.toggle("sync", "SYNC");
    p.syncChip->setBounds(in.getRight() - 58, in.getY() + 33, 58, 25);

    juce::Array<Knob*> slots;
    for (auto*& slot : p.osc2Slots)
        slots.add(slot = p.knob("o2lvl", {}, 34.f));
    Panel::placeKnobRow(slots, in.getX(), in.getWidth(), in.getBottom() - 80);
    enterRow(p, slots);
}

void buildMixer(Panel& p)
{
    const auto area = L::mixer;
    const auto in = Panel::inner(area);
    p.module("MIXER", area, col::ledOsc);
    p.suboctChips = p.choice("suboct", { "SUB -1", "-2" }, 0);
    p.suboctChips->setBounds(in.getX(), in.getY() + 32, in.getWidth(), 27);

    const auto levels = knobRow(p, { { "sub", "SUB" }, { "noise", "NOISE" }, { "feedback", "FEEDBK" } }, 30.f);
    Panel::placeKnobRow(levels, in.getX(), in.getWidth(), area.getY() + 72);
    const auto modulation = knobRow(p, { { "ring", "RING" }, { "xmod", "X-MOD" } }, 30.f);
    // Moved in by 10 and made 20 narrower, which keeps the two knobs centred under the three
    // levels.
    Panel::placeKnobRow(modulation, in.getX() + 10, in.getWidth() - 20, area.getY() + 140);
    enterRow(p, levels);
    enterRow(p, modulation);
}

void buildFilter(Panel& p)
{
    const auto area = L::filter;
    const auto in = Panel::inner(area);
    p.module("FILTER", area, col::ledFilt);
    p.ftypeChips = p.choice("ftype", { "LADDER", "JUPITER", "JUNO", "LP", "HP", "BP" }, 0);
    p.ftypeChips->equalWidths = true;
    p.ftypeChips->setBounds(in.getX(), in.getY() + 32, in.getWidth(), 27);

    // The slope chips stand in a column beside the cutoff knob.
    p.polesChips = p.choice("poles", { "1P", "2P", "3P", "4P" }, 1);
    p.polesChips->chipHeight = 24;
    p.polesChips->setBounds(in.getX(), in.getY() + 66, 34, 112);
    // The chips are stacked by hand at 0, 28, 56 and 84. Each is 24 high, so the last ends at 108,
    // inside the column's 112.
    for (int k = 0; k < p.polesChips->chips.size(); ++k)
        p.polesChips->chips[k]->setBounds(0, 28 * k, 34, 24);

    auto* cutoff = p.knob("cutoff", "CUTOFF", 62.f);
    cutoff->setBounds(area.getX() + 52, in.getY() + 70, 98, 106);

    // The same 136 is added to the left edge and taken from the width, so the two small rows end
    // at the module's inner right edge.
    const int columns = in.getX() + 136;
    const int span = in.getWidth() - 136;
    const auto upper = knobRow(p, { { "res", "RESO" }, { "drive", "DRIVE" }, { "envamt", "ENV" } }, 30.f);
    Panel::placeKnobRow(upper, columns, span, area.getY() + 70);
    const auto lower = knobRow(p, { { "keytrack", "KEY" }, { "hpf", "HPF" }, { "veltof", "VEL" } }, 30.f);
    Panel::placeKnobRow(lower, columns, span, area.getY() + 140);
    // The cutoff knob is placed on its own and belongs to no row, so it has to be entered in the
    // module's list separately.
    p.modules.back().controls.add(cutoff);
    enterRow(p, upper);
    enterRow(p, lower);
}

void buildScope(Panel& p)
{
    // The display opens no module, so FILTER is still the last one until the envelopes are built.
    p.addAndMakeVisible(p.display);
    p.display.setBounds(L::disp);
}

// FILTER ENV and AMP ENV: a chip in the first line, then A, D, S and R.
void buildEnvelope(Panel& p, Rect area, Chip* chip, int chipWidth,
                   std::initializer_list<std::tuple<const char*, const char*>> stages)
{
    // The caller opens the module and makes the chip first. The area must be that module's,
    // because the knobs are entered in the module opened last.
    const auto in = Panel::inner(area);
    chip->setBounds(in.getX(), in.getY() + 32, chipWidth, 25);
    const auto row = knobRow(p, stages, 38.f);
    Panel::placeKnobRow(row, in.getX(), in.getWidth(), area.getY() + 74);
    enterRow(p, row);
}

void buildEnvelopes(Panel& p)
{
    p.module("FILTER ENV", L::fenv, col::ledEnv);
    p.loopChip = p.toggle("floop", "LOOP");
    buildEnvelope(p, L::fenv, p.loopChip, 62, { { "fa", "A" }, { "fd", "D" }, { "fs", "S" }, { "fr", "R" } });

    p.module("AMP ENV", L::aenv, col::ledEnv);
    // An action and not a plain toggle, because veltoa is an amount: toggleVelocity decides
    // between 0 and 0.5.
    p.velocityChip = p.action("VELOCITY", [&p] { toggleVelocity(p); });
    p.velocityChip->setTooltip("Velocity > volume (amount in ADVANCED)");
    buildEnvelope(p, L::aenv, p.velocityChip, 92, { { "aa", "A" }, { "ad", "D" }, { "as", "S" }, { "ar", "R" } });
}

void buildLfo(Panel& p)
{
    const auto area = L::lfo;
    const auto in = Panel::inner(area);
    p.module("LFO 1", area, col::neonLfo);
    p.lfo1waveChips = p.choice("lfo1wave", { "SIN", "TRI", "SAW", "SQR", "S&H" }, 0);
    p.lfo1waveChips->equalWidths = true;
    p.lfo1waveChips->setBounds(in.getX(), in.getY() + 32, in.getWidth(), 27);
    auto* sync = p.menuChip("lfo1sync", {});
    sync->setTooltip("LFO 1 no tempo da DAW (FREE = livre, em Hz)");
    sync->setBounds(area.getX() + 82, area.getY() + 9, 64, 25);

    const auto row = knobRow(p, { { "lfo1rate", "RATE" }, { "lfo1filt", "CUTOFF" }, { "vibdepth", "VIBRATO" } }, 38.f);
    Panel::placeKnobRow(row, in.getX(), in.getWidth(), area.getY() + 74);
    enterRow(p, row);
}

void buildEffects(Panel& p)
{
    const auto area = L::fx;
    const auto in = Panel::inner(area);
    p.module("EFFECTS", area, col::ledFx);
    // Both chorus chips act on the one "chorus" parameter, each with its own bit, so neither can
    // be a toggle bound to a parameter of its own.
    p.chorus1Chip = p.action("CHORUS I", [&p] { flipChorus(p, 1); });
    p.chorus1Chip->setBounds(in.getX(), in.getY() + 32, 82, 25);
    p.chorus2Chip = p.action("CHORUS II", [&p] { flipChorus(p, 2); });
    p.chorus2Chip->setBounds(area.getX() + 100, in.getY() + 32, 88, 25);
    // Starts 4 after CHORUS II, which ends at 100 + 88 = 188 from the module's edge.
    auto* delay = p.menuChip("dlytime", "DELAY ");
    delay->setBounds(area.getX() + 192, in.getY() + 32, in.getWidth() - 178, 25);

    const auto row = knobRow(p,
                             { { "mdrive", "DRIVE" },
                               { "dlymix", "DELAY" },
                               { "revmix", "REVERB" },
                               { "motdepth", "MOTION" },
                               { "wind", "WIND" } },
                             34.f);
    // The tooltip goes to whichever knob is last, so WIND has to stay at the end of the row.
    row.getLast()->setTooltip("Vento que aparece e some no tempo (tom, movimento e reverse no ADVANCED)");
    Panel::placeKnobRow(row, in.getX(), in.getWidth(), area.getY() + 76);
    enterRow(p, row);
}

void buildMatrix(Panel& p)
{
    const auto in = Panel::inner(L::matrix);
    p.module("MOD MATRIX", L::matrix, col::ledMod);
    // The text matches an offset of 0; flipMatrixPage changes both together.
    p.pageChip = p.action("1-4", [&p] { flipMatrixPage(p); });
    p.pageChip->setBounds(in.getRight() - 52, in.getY() - 2, 52, 25);
    placeMatrixRows(p);
}

void buildPerformance(Panel& p)
{
    const auto area = L::perf;
    const auto in = Panel::inner(area);
    p.module("PERFORMANCE", area, col::ledOsc);
    // POLY and MONO write the two values of one parameter, and ARP and SEQ 64 also switch each
    // other off, so these four are actions. LEGATO and CHORD stand alone and are plain toggles.
    p.polyChip = p.action("POLY", [&p] { setMono(p, false); });
    p.monoChip = p.action("MONO", [&p] { setMono(p, true); });
    p.legatoChip = p.toggle("legato", "LEGATO");
    p.arpChip = p.action("ARP", [&p] { flipPerformer(p, "arpon", "seqon"); });
    p.seqChip = p.action("SEQ 64", [&p] { flipPerformer(p, "seqon", "arpon"); });
    p.chordChip = p.toggle("chordon", "CHORD");

    // Three chips and two gaps of 6 fill the width: 300 gives chips of 96 at 0, 102 and 204,
    // ending at 300.
    const int c = (in.getWidth() - 12) / 3;
    Chip* const grid[2][3] = { { p.polyChip, p.monoChip, p.legatoChip }, { p.arpChip, p.seqChip, p.chordChip } };
    for (int line = 0; line < 2; ++line)
        for (int column = 0; column < 3; ++column)
            grid[line][column]->setBounds(in.getX() + column * (c + 6), in.getY() + 30 + 34 * line, c, 28);

    auto* wheel = p.menuChip("wheeldst", "MOD WHEEL: ");
    wheel->setBounds(in.getX(), in.getY() + 100, in.getWidth(), 27);

    const auto row = knobRow(p, { { "glide", "GLIDE" }, { "unison", "VOICES" }, { "wheelamt", "WHEEL" } }, 36.f);
    // Meant for WHEEL, which must remain the last knob of this row.
    row.getLast()->setTooltip("Quanto a mod wheel modula (destino no botao MOD WHEEL)");
    Panel::placeKnobRow(row, in.getX(), in.getWidth(), area.getY() + 146);
    enterRow(p, row);
}

void buildMemories(Panel& p)
{
    const auto in = Panel::inner(L::mem);
    p.module("LIVE MEMORIES", L::mem, col::accent);
    p.addAndMakeVisible(p.saveBtn);
    p.saveBtn.setBounds(in.getRight() - 96, in.getY() - 4, 96, 34);
    p.saveBtn.onClick = [&p] { toggleSave(p); };

    // 56 is the seven gaps of 8 between eight buttons. In the height, 48 is the 40 above the grid
    // and the one gap of 8 between its two lines.
    const int c = (in.getWidth() - 56) / 8;
    const int r = (in.getHeight() - 48) / 2;
    for (int i = 0; i < 16; ++i)
    {
        auto button = std::make_unique<MemButton>(p.proc, i);
        button->onChange = [&p] { memoryChanged(p); };
        button->setBounds(in.getX() + (i % 8) * (c + 8), in.getY() + 40 + (i / 8) * (r + 8), c, r);
        p.addAndMakeVisible(*button);
        // Moved last, as the local pointer is empty afterwards. The button itself stays where it
        // is in memory, so the panel's child entry remains valid.
        p.memButtons[static_cast<size_t>(i)] = std::move(button);
    }
}

void buildMacros(Panel& p)
{
    const auto area = L::macros;
    const auto in = Panel::inner(area);
    p.module("MACROS", area, col::accent);
    // Label k belongs to parameter mac(k + 1): BRIGHT is mac1 and DEPTH is mac8, so reordering the
    // labels would name the wrong macros.
    constexpr const char* labels[] = { "BRIGHT", "WARMTH", "MOTION", "SPACE", "ATTACK", "WIDTH", "GRIT", "DEPTH" };
    juce::Array<Knob*> macros;
    for (int k = 0; k < 8; ++k)
        macros.add(p.knob(("mac" + std::to_string(k + 1)).c_str(), labels[k], 36.f));
    // Fixed 64 x 80 cells, measured from the module's edge. Not in the module's list: the macros
    // never show a modulation highlight.
    const int cell = in.getWidth() / 8;
    for (int k = 0; k < 8; ++k)
        macros[k]->setBounds(area.getX() + in.getWidth() / 16 - 18 + k * cell, in.getY() + 74, 64, 80);

    auto* centre = p.action("CENTER", [&p] { centreMacros(p); });
    centre->setBounds(in.getRight() - 80, in.getY() - 2, 80, 25);
}

void buildKeyboard(Panel& p)
{
    p.addAndMakeVisible(p.keys);
    // Gives up 18 of the height; jmax raises a smaller height to 18 first, so the result is 0 and
    // not negative.
    p.keys.setBounds(L::keys.getX(), L::keys.getY(), L::keys.getWidth(), juce::jmax(L::keys.getHeight(), 18) - 18);

    const auto wb = L::wheelsBlock;
    p.addAndMakeVisible(p.octDownBtn);
    p.addAndMakeVisible(p.octUpBtn);
    p.octDownBtn.setBounds(wb.getX() + 18, wb.getY() + 12, 64, 38);
    p.octUpBtn.setBounds(wb.getX() + 88, wb.getY() + 12, 64, 38);
    p.octDownBtn.onClick = [&p] { shiftOctave(p, -octave); };
    p.octUpBtn.onClick = [&p] { shiftOctave(p, octave); };

    p.addAndMakeVisible(p.pitchWheel);
    p.addAndMakeVisible(p.modWheel);
    p.pitchWheel.setBounds(wb.getX() + 37, wb.getY() + 60, 40, 168);
    p.modWheel.setBounds(wb.getX() + 95, wb.getY() + 60, 40, 168);
    // Leaves the new position in the processor, replacing one still waiting there, so the latest
    // movement counts. The value returned is not needed.
    p.pitchWheel.onChange = [&p](float v) { p.proc.pendingPitchBend.exchange(v); };
    p.modWheel.onChange = [&p](float v) { p.proc.pendingModWheel.exchange(v); };
}
} // namespace

void Panel::build()
{
    // Creates the display, which several of the callbacks set up later update.
    buildHeader(*this);
    buildOsc1(*this);
    buildOsc2(*this);
    buildMixer(*this);
    buildFilter(*this);
    buildScope(*this);
    buildEnvelopes(*this);
    buildLfo(*this);
    buildEffects(*this);
    buildMatrix(*this);
    buildPerformance(*this);
    buildMemories(*this);
    buildMacros(*this);
    buildKeyboard(*this);
    // Comes before the loop below, which adds the listener just to knobs already in the list.
    buildAdvanced();

    // The knob menu: the panel hears every knob's mouse-downs (the slider's own, not its children's).
    for (auto* k : knobs)
        k->slider.addMouseListener(this, false);

    // Done last because these touch chips, slots and the display made above. The oscillator knobs
    // were created without labels and need this first refresh to show what they control.
    refreshChips();
    updateOscSlots();
    updateLcd();
}

} // namespace orx
