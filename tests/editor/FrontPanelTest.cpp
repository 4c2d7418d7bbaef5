/*
 * Builds an editor through the harness and checks its front panel twice over: first as it stands
 * after the build (places, labels, parameters, module lists), then by sending mouse events to its
 * controls and reading the results back from the processor. Controls are looked up with the small
 * find helpers, and raw() reads the parameter a click should have changed. Gesture recorders show
 * how a parameter was written, and the harness's repaint areas show what was redrawn. Each test
 * gets a new harness from the fixture, so changed parameters do not carry over, but cases looped
 * within one test share one editor and its state.
 */
#include "EditorHarness.h"

#include "editor/Layout.h"
#include "editor/MenuPresenter.h"
#include "editor/Palette.h"
#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;
using Rect = juce::Rectangle<int>;

// The front panel's own controls are children of the panel; the ADVANCED page's are not.
bool onFront(const orx::Panel& p, const juce::Component* c) { return c->getParentComponent() == &p; }

// Both id and label must match, because neither is enough alone: "DRIVE" names the knobs of drive
// and of mdrive. The first match on the front panel wins, and nullptr tells the caller there is
// none.
orx::Knob* findKnob(orx::Panel& p, const juce::String& id, const juce::String& label)
{
    for (auto* k : p.knobs)
        if (onFront(p, k) && k->paramId == id && k->label == label)
            return k;
    return nullptr;
}

// Matches the text the chip shows at this moment. A chip whose text changes is lost under its old
// name: the matrix page chip is "1-4" at first and "5-8" after a click.
orx::Chip* findChip(orx::Panel& p, const juce::String& text)
{
    for (auto* c : p.chips)
        if (onFront(p, c) && c->text == text)
            return c;
    return nullptr;
}

// Looks up a row by its parameter alone, skipping rows that are not direct children of the panel.
// Returns nullptr when there is none.
orx::ChoiceChips* findChoice(orx::Panel& p, const juce::String& id)
{
    for (auto* c : p.choices)
        if (onFront(p, c) && c->paramId == id)
            return c;
    return nullptr;
}

// Searches by parameter rather than by text, since a menu chip's text follows the chosen item;
// "DELAY 1/8D" becomes "DELAY 1/4D" in the menu test below.
orx::MenuChip* findMenuChip(orx::Panel& p, const juce::String& id)
{
    for (auto* c : p.menuChips)
        if (onFront(p, c) && c->paramId == id)
            return c;
    return nullptr;
}

// Joins the labels in chip order, so one string comparison covers their number, wording and order.
juce::String chipTexts(const orx::ChoiceChips& row)
{
    juce::StringArray texts;
    for (auto* c : row.chips)
        texts.add(c->text);
    return texts.joinIntoString("|");
}

// Reads the value in the parameter's own units, not the 0..1 a host sees: a chorus mode of 3 comes
// back as 3. The id must exist, because the lookup gives a null pointer for an unknown one and it
// is dereferenced here.
float raw(EditorHarness& h, const char* id) { return h.proc->apvts.getRawParameterValue(id)->load(); }

// Every control of the front panel with its place, its parameter and its label. Knobs are found
// by parameter and label (the two "DRIVE" knobs differ by parameter), chips by their text,
// choice rows and menu chips by their parameter.
enum class Kind { knob, toggle, action, choiceRow, menuChip };

// One expected control. The bounds are in the panel's coordinates, which holds because the find
// helpers accept only direct children of the panel.
struct Placed
{
    // Decides which find helper is used and what the label is compared with.
    Kind kind;
    const char* id; // parameter; empty for action chips
    const char* label; // knob label, chip text, choice labels joined by "|", menu chip text
    Rect bounds;
};

// A moved, renamed or rebound control needs its row here changed too. The table is checked in one
// direction only: a control added to the panel without a row here goes unnoticed by the placement
// test.
const Placed frontControls[] = {
    // OSC 1 and OSC 2 (the slot knobs have their own test)
    { Kind::choiceRow, "o1mode", "ANALOG|SUPERSAW|FM|WAVETABLE", { 96, 146, 231, 56 } },
    { Kind::choiceRow, "o2mode", "ANALOG|FM|WAVETABLE", { 367, 146, 169, 56 } },
    { Kind::toggle, "sync", "SYNC", { 540, 147, 58, 25 } },
    // MIXER
    { Kind::choiceRow, "suboct", "SUB -1|-2", { 638, 146, 149, 27 } },
    { Kind::knob, "sub", "SUB", { 633, 174, 58, 74 } },
    { Kind::knob, "noise", "NOISE", { 682, 174, 58, 74 } },
    { Kind::knob, "feedback", "FEEDBK", { 731, 174, 58, 74 } },
    { Kind::knob, "ring", "RING", { 648, 242, 64, 74 } },
    { Kind::knob, "xmod", "X-MOD", { 712, 242, 64, 74 } },
    // FILTER
    { Kind::choiceRow, "ftype", "LADDER|JUPITER|JUNO|LP|HP|BP", { 827, 146, 325, 27 } },
    { Kind::choiceRow, "poles", "1P|2P|3P|4P", { 827, 180, 34, 112 } },
    { Kind::knob, "cutoff", "CUTOFF", { 865, 184, 98, 106 } },
    { Kind::knob, "res", "RESO", { 963, 172, 63, 74 } },
    { Kind::knob, "drive", "DRIVE", { 1026, 172, 63, 74 } },
    { Kind::knob, "envamt", "ENV", { 1089, 172, 63, 74 } },
    { Kind::knob, "keytrack", "KEY", { 963, 242, 63, 74 } },
    { Kind::knob, "hpf", "HPF", { 1026, 242, 63, 74 } },
    { Kind::knob, "veltof", "VEL", { 1089, 242, 63, 74 } },
    // FILTER ENV
    { Kind::toggle, "floop", "LOOP", { 96, 382, 62, 25 } },
    { Kind::knob, "fa", "A", { 92, 412, 66, 82 } },
    { Kind::knob, "fd", "D", { 151, 412, 66, 82 } },
    { Kind::knob, "fs", "S", { 210, 412, 66, 82 } },
    { Kind::knob, "fr", "R", { 269, 412, 66, 82 } },
    // AMP ENV
    { Kind::action, "", "VELOCITY", { 373, 382, 92, 25 } },
    { Kind::knob, "aa", "A", { 369, 412, 66, 82 } },
    { Kind::knob, "ad", "D", { 428, 412, 66, 82 } },
    { Kind::knob, "as", "S", { 487, 412, 66, 82 } },
    { Kind::knob, "ar", "R", { 546, 412, 66, 82 } },
    // LFO 1
    { Kind::choiceRow, "lfo1wave", "SIN|TRI|SAW|SQR|S&H", { 650, 382, 198, 27 } },
    { Kind::menuChip, "lfo1sync", "FREE", { 718, 347, 64, 25 } },
    { Kind::knob, "lfo1rate", "RATE", { 650, 412, 66, 82 } },
    { Kind::knob, "lfo1filt", "CUTOFF", { 716, 412, 66, 82 } },
    { Kind::knob, "vibdepth", "VIBRATO", { 782, 412, 66, 82 } },
    // EFFECTS
    { Kind::action, "", "CHORUS I", { 888, 382, 82, 25 } },
    { Kind::action, "", "CHORUS II", { 974, 382, 88, 25 } },
    { Kind::menuChip, "dlytime", "DELAY 1/8D", { 1066, 382, 126, 25 } },
    { Kind::knob, "mdrive", "DRIVE", { 887, 414, 62, 78 } },
    { Kind::knob, "dlymix", "DELAY", { 947, 414, 62, 78 } },
    { Kind::knob, "revmix", "REVERB", { 1007, 414, 62, 78 } },
    { Kind::knob, "motdepth", "MOTION", { 1067, 414, 62, 78 } },
    { Kind::knob, "wind", "WIND", { 1127, 414, 62, 78 } },
    // MOD MATRIX
    { Kind::action, "", "1-4", { 1452, 348, 52, 25 } },
    // PERFORMANCE
    { Kind::action, "", "POLY", { 96, 580, 66, 28 } },
    { Kind::action, "", "MONO", { 168, 580, 66, 28 } },
    { Kind::toggle, "legato", "LEGATO", { 240, 580, 66, 28 } },
    { Kind::action, "", "ARP", { 96, 614, 66, 28 } },
    { Kind::action, "", "SEQ 64", { 168, 614, 66, 28 } },
    { Kind::toggle, "chordon", "CHORD", { 240, 614, 66, 28 } },
    { Kind::menuChip, "wheeldst", "MOD WHEEL: VIBRATO", { 96, 650, 212, 27 } },
    { Kind::knob, "glide", "GLIDE", { 96, 684, 70, 80 } },
    { Kind::knob, "unison", "VOICES", { 166, 684, 70, 80 } },
    { Kind::knob, "wheelamt", "WHEEL", { 236, 684, 70, 80 } },
    // MACROS: x from the module's own x (1068), not its inner rectangle's
    { Kind::knob, "mac1", "BRIGHT", { 1076, 624, 64, 80 } },
    { Kind::knob, "mac2", "WARMTH", { 1128, 624, 64, 80 } },
    { Kind::knob, "mac3", "MOTION", { 1180, 624, 64, 80 } },
    { Kind::knob, "mac4", "SPACE", { 1232, 624, 64, 80 } },
    { Kind::knob, "mac5", "ATTACK", { 1284, 624, 64, 80 } },
    { Kind::knob, "mac6", "WIDTH", { 1336, 624, 64, 80 } },
    { Kind::knob, "mac7", "GRIT", { 1388, 624, 64, 80 } },
    { Kind::knob, "mac8", "DEPTH", { 1440, 624, 64, 80 } },
    { Kind::action, "", "CENTER", { 1424, 548, 80, 25 } },
};

// googletest makes a new fixture object for each test, so each one starts from a freshly built
// editor and processor.
class FrontPanelTest : public ::testing::Test
{
protected:
    // The presenter is set globally and one test installs a lambda that refers to its own local
    // variable. Clearing it here, after the test body and before the harness goes, keeps a later
    // menu from calling into a finished test.
    void TearDown() override { orx::menus::setPresenter({}); }

    EditorHarness h;
};

TEST_F(FrontPanelTest, EveryControlStandsInItsPlaceWithItsParameterAndLabel)
{
    auto& p = h.panel();
    for (const auto& c : frontControls)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + c.label);
        // Stays null when the lookup fails or the kind is not handled, which the assertion after
        // the switch turns into a failure naming the control.
        juce::Component* found = nullptr;
        switch (c.kind)
        {
            case Kind::knob: found = findKnob(p, c.id, c.label); break;
            case Kind::toggle:
            case Kind::action:
                // Toggles and actions are both plain chips. They differ in the "pid" property: a
                // toggle carries its parameter's id, while an action chip has no such property,
                // which reads as an empty string and so equals the empty id in the table.
                if (auto* chip = findChip(p, c.label))
                {
                    found = chip;
                    EXPECT_EQ(chip->getProperties()["pid"].toString(), juce::String(c.id));
                }
                break;
            case Kind::choiceRow:
                if (auto* row = findChoice(p, c.id))
                {
                    found = row;
                    EXPECT_EQ(chipTexts(*row), juce::String(c.label));
                }
                break;
            case Kind::menuChip:
                if (auto* chip = findMenuChip(p, c.id))
                {
                    found = chip;
                    EXPECT_EQ(chip->text, juce::String(c.label));
                }
                break;
        }
        // Has to be fatal, since the next lines dereference the pointer. The first missing control
        // therefore ends the whole test, and the trace names it.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getBounds(), c.bounds);
        EXPECT_TRUE(found->isVisible());
        // Action chips have an empty id, so there is no parameter to look up for them.
        if (c.kind != Kind::action)
            EXPECT_NE(h.proc->apvts.getParameter(c.id), nullptr);
    }
}

TEST_F(FrontPanelTest, HeaderKeyboardWheelsAndRowsStandInTheirPlaces)
{
    auto& p = h.panel();
    struct Case
    {
        const char* what;
        juce::Component* component;
        Rect bounds;
    };
    // Most entries are addresses of the panel's own members and cannot be null; the matrix rows
    // are pointers, and the null check in the loop is there for them.
    const Case cases[] = {
        { "LCD", &p.lcd, { 428, 26, 826, 58 } },
        { "BROWSE", &p.browseBtn, { 1280, 32, 104, 48 } },
        { "ADVANCED", &p.advBtn, { 1394, 32, 124, 48 } },
        { "scope", &p.display, { 1178, 102, 340, 222 } },
        { "SAVE", &p.saveBtn, { 946, 546, 96, 34 } },
        { "keyboard", &p.keys, { 222, 834, 1326, 220 } },
        { "OCT -", &p.octDownBtn, { 70, 846, 64, 38 } },
        { "OCT +", &p.octUpBtn, { 140, 846, 64, 38 } },
        { "PITCH", &p.pitchWheel, { 89, 894, 40, 168 } },
        { "MOD", &p.modWheel, { 147, 894, 40, 168 } },
        { "matrix row 1", p.frontRows[0], { 1232, 384, 272, 25 } },
        { "matrix row 2", p.frontRows[1], { 1232, 417, 272, 25 } },
        { "matrix row 3", p.frontRows[2], { 1232, 450, 272, 25 } },
        { "matrix row 4", p.frontRows[3], { 1232, 483, 272, 25 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.component, nullptr);
        EXPECT_EQ(c.component->getBounds(), c.bounds);
        EXPECT_TRUE(c.component->isVisible());
        EXPECT_EQ(c.component->getParentComponent(), &p);
    }
    EXPECT_EQ(p.browseBtn.label, "BROWSE");
    EXPECT_EQ(p.advBtn.label, "ADVANCED");
    EXPECT_EQ(p.saveBtn.label, "SAVE");
    EXPECT_EQ(p.octDownBtn.label, "OCT -");
    EXPECT_EQ(p.octUpBtn.label, "OCT +");
    EXPECT_EQ(p.pitchWheel.label, "PITCH");
    EXPECT_EQ(p.modWheel.label, "MOD");
    // Fatal, because the loop after it dereferences four rows.
    ASSERT_EQ(p.frontRows.size(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.frontRows[k]->index, k);
}

TEST_F(FrontPanelTest, MemoryButtonsFillTwoRowsOfEight)
{
    auto& p = h.panel();
    // Columns are 87 apart for buttons 79 wide, which leaves a gap of 8. The rows have the same
    // gap: 590 + 91 + 8 = 689.
    const int xs[] = { 348, 435, 522, 609, 696, 783, 870, 957 };
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(p.memButtons[static_cast<size_t>(i)], nullptr);
        const auto& b = *p.memButtons[static_cast<size_t>(i)];
        // The slot number gives both coordinates. Slot 9, for example, is in column 9 % 8 = 1 of
        // the second row, so it stands at x 435, y 689.
        EXPECT_EQ(b.getBounds(), Rect(xs[i % 8], i < 8 ? 590 : 689, 79, 91));
        EXPECT_EQ(b.slot, i);
        EXPECT_TRUE(b.isVisible());
    }
}

TEST_F(FrontPanelTest, SlopeChipsStandInAColumn)
{
    const auto* poles = h.panel().polesChips;
    ASSERT_NE(poles, nullptr);
    // The offset is the parameter value of the first chip, so chip 0 writes 1 and not 0.
    EXPECT_EQ(poles->offset, 1);
    EXPECT_EQ(poles->chipHeight, 24);
    // Chip bounds are relative to the row, not the panel. The step of 28 is the chip height of 24
    // plus a gap of 4, so the last chip ends at 3 * 28 + 24 = 108, inside the row's height of 112.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(poles->chips[k]->getBounds(), Rect(0, 28 * k, 34, 24)) << k;
    // Chip k stands for k + 1 poles.
    const int lit = static_cast<int>(raw(h, "poles")) - 1;
    // Checks the dark chips as well as the lit one, so two lit chips at once would fail.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(poles->chips[k]->lit, k == lit) << k;
}

TEST_F(FrontPanelTest, OscillatorSlotKnobsStandInRows)
{
    auto& p = h.panel();
    // The knobs are 57 apart but 72 wide, so the bounds of neighbours overlap by 15 pixels.
    const int osc1[] = { 88, 145, 202, 259 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.osc1Slots[static_cast<size_t>(k)]->getBounds(), Rect(osc1[k], 222, 72, 88)) << k;
    // Five knobs share a row here, so they are smaller and 46 apart, overlapping by 16. Both
    // oscillators' rows end at the same height: 222 + 88 and 232 + 78 are both 310.
    const int osc2[] = { 359, 405, 451, 497, 543 };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(p.osc2Slots[static_cast<size_t>(k)]->getBounds(), Rect(osc2[k], 232, 62, 78)) << k;
}

TEST_F(FrontPanelTest, SlotKnobsFollowTheOscillatorModesRightAfterTheBuild)
{
    // No tick is sent before the checks, so the slots must be bound by the time the harness has
    // built the panel, not at a later timer call.
    auto& p = h.panel();
    const char* osc1Ids[] = { "o1shape", "o1oct", "pwm", "o1lvl" };
    const char* osc1Labels[] = { "WAVE", "OCTAVE", "PWM", "LEVEL" };
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(p.osc1Slots[k]->paramId, juce::String(osc1Ids[k])) << k;
        EXPECT_EQ(p.osc1Slots[k]->label, juce::String(osc1Labels[k])) << k;
    }
    const char* osc2Ids[] = { "o2shape", "o2oct", "o2semi", "o2fine", "o2lvl" };
    const char* osc2Labels[] = { "WAVE", "OCT", "SEMI", "FINE", "LEVEL" };
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(p.osc2Slots[k]->paramId, juce::String(osc2Ids[k])) << k;
        EXPECT_EQ(p.osc2Slots[k]->label, juce::String(osc2Labels[k])) << k;
    }
}

TEST_F(FrontPanelTest, ModulesFollowInPaintOrderWithTheirKnobs)
{
    struct Case
    {
        const char* title;
        Rect area;
        juce::Colour led;
        const char* knobIds; // the module's list, in order
    };
    // The order of this table is part of what is checked, as module m is compared with row m. An
    // empty knob list for the later modules means their control list must be empty, even for
    // MACROS, whose knobs the placement table does have.
    const Case cases[] = {
        { "OSC 1", orx::L::osc1, orx::col::ledOsc, "" }, // the four slot knobs
        { "OSC 2", orx::L::osc2, orx::col::ledOsc, "" }, // the five slot knobs
        { "MIXER", orx::L::mixer, orx::col::ledOsc, "sub noise feedback ring xmod" },
        { "FILTER", orx::L::filter, orx::col::ledFilt, "cutoff res drive envamt keytrack hpf veltof" },
        { "FILTER ENV", orx::L::fenv, orx::col::ledEnv, "fa fd fs fr" },
        { "AMP ENV", orx::L::aenv, orx::col::ledEnv, "aa ad as ar" },
        { "LFO 1", orx::L::lfo, orx::col::neonLfo, "lfo1rate lfo1filt vibdepth" },
        { "EFFECTS", orx::L::fx, orx::col::ledFx, "mdrive dlymix revmix motdepth wind" },
        { "MOD MATRIX", orx::L::matrix, orx::col::ledMod, "" },
        { "PERFORMANCE", orx::L::perf, orx::col::ledOsc, "glide unison wheelamt" },
        { "LIVE MEMORIES", orx::L::mem, orx::col::accent, "" },
        { "MACROS", orx::L::macros, orx::col::accent, "" },
    };
    auto& p = h.panel();
    // Must come before the loop, which indexes the panel's modules by the table's length.
    ASSERT_EQ(p.modules.size(), std::size(cases));
    for (size_t m = 0; m < std::size(cases); ++m)
    {
        const auto& module = p.modules[m];
        SCOPED_TRACE(cases[m].title);
        EXPECT_EQ(module.title, cases[m].title);
        EXPECT_EQ(module.area, cases[m].area);
        EXPECT_EQ(module.led, cases[m].led);
        // The slot knobs are listed as the knobs they are, whatever they are bound to by now.
        juce::StringArray ids;
        // Each listed control has to be a knob, since its parameter id is read through the cast.
        for (auto* c : module.controls)
        {
            auto* knob = dynamic_cast<orx::Knob*>(c);
            ASSERT_NE(knob, nullptr);
            ids.add(knob->paramId);
        }
        // The two oscillator modules are compared by pointer, in order, because their knobs change
        // parameter with the oscillator mode. The ids gathered above go unused for them.
        juce::Array<juce::Component*> slots;
        if (m == 0)
            slots.addArray(p.osc1Slots.data(), 4);
        else if (m == 1)
            slots.addArray(p.osc2Slots.data(), 5);
        if (m < 2)
            EXPECT_EQ(module.controls, slots);
        else
            EXPECT_EQ(ids.joinIntoString(" "), cases[m].knobIds);
    }
}

// ---- actions ---------------------------------------------------------------------------------

TEST_F(FrontPanelTest, ChorusChipsFlipTheirBitOfTheChorusMode)
{
    struct Case
    {
        const char* chip;
        int before;
        int after;
    };
    const Case cases[] = {
        { "CHORUS I", 0, 1 }, { "CHORUS I", 1, 0 }, { "CHORUS I", 2, 3 }, { "CHORUS I", 3, 2 },
        { "CHORUS II", 0, 2 }, { "CHORUS II", 1, 3 }, { "CHORUS II", 2, 0 }, { "CHORUS II", 3, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.chip) + " from " + juce::String(c.before));
        h.proc->setValue("chorus", static_cast<float>(c.before));
        h.clickCentre(*findChip(h.panel(), c.chip));
        EXPECT_EQ(raw(h, "chorus"), static_cast<float>(c.after));
    }
}

TEST_F(FrontPanelTest, ArpeggiatorAndSequencerTakeTurns)
{
    struct Case
    {
        const char* chip;
        float arpBefore, seqBefore;
        float arpAfter, seqAfter;
    };
    // Columns are arp and seq before the click, then arp and seq after it. Both being on is set
    // directly through the processor here, and a click then only switches off the clicked one.
    const Case cases[] = {
        { "ARP", 0, 1, 1, 0 },    // switching on switches the sequencer off
        { "ARP", 0, 0, 1, 0 },
        { "ARP", 1, 0, 0, 0 },    // switching off leaves the other alone
        { "ARP", 1, 1, 0, 1 },
        { "SEQ 64", 1, 0, 0, 1 },
        { "SEQ 64", 0, 1, 0, 0 },
        { "SEQ 64", 1, 1, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.chip) + " arp " + juce::String(c.arpBefore) + " seq " + juce::String(c.seqBefore));
        h.proc->setValue("arpon", c.arpBefore);
        h.proc->setValue("seqon", c.seqBefore);
        h.clickCentre(*findChip(h.panel(), c.chip));
        EXPECT_EQ(raw(h, "arpon"), c.arpAfter);
        EXPECT_EQ(raw(h, "seqon"), c.seqAfter);
    }
}

TEST_F(FrontPanelTest, VelocityChipSwitchesVelocityToVolumeOffOrBackToHalf)
{
    // Pairs of value before and after. The switch between "off" and "on" lies somewhere from 0.005
    // to 0.02, so a tiny leftover amount counts as off and goes to 0.5, while 0.02 already counts
    // as on and goes to 0.
    const float cases[][2] = { { 0.005f, 0.5f }, { 0.f, 0.5f }, { 0.02f, 0.f }, { 0.5f, 0.f }, { 1.f, 0.f } };
    for (const auto& [before, after] : cases)
    {
        SCOPED_TRACE(before);
        h.proc->setValue("veltoa", before);
        h.clickCentre(*h.panel().velocityChip);
        EXPECT_FLOAT_EQ(raw(h, "veltoa"), after); // through the range's 0..1 and back
    }
}

TEST_F(FrontPanelTest, PolyAndMonoSetTheVoiceMode)
{
    auto& p = h.panel();
    h.clickCentre(*p.monoChip);
    EXPECT_EQ(raw(h, "mono"), 1.f);
    // A second press on MONO must leave it at 1: the two chips each set a fixed value and do not
    // toggle.
    h.clickCentre(*p.monoChip);
    EXPECT_EQ(raw(h, "mono"), 1.f);
    h.clickCentre(*p.polyChip);
    EXPECT_EQ(raw(h, "mono"), 0.f);
}

TEST_F(FrontPanelTest, CenterSetsEveryMacroToTheMiddle)
{
    // Even macros start at 0.5 and odd ones at a tenth of their number, so 0.1, 0.3 and 0.7 have
    // to move, while the others are already in the middle.
    for (int k = 1; k <= 8; ++k)
        h.proc->setValue(("mac" + std::to_string(k)).c_str(), k % 2 == 0 ? 0.5f : 0.1f * static_cast<float>(k));
    auto* last = h.proc->apvts.getParameter("mac8");
    GestureRecorder already(last); // already 0.5: still written
    h.clickCentre(*findChip(h.panel(), "CENTER"));
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(raw(h, ("mac" + std::to_string(k)).c_str()), 0.5f) << k;
    // A lone "v" means one value write without a begin or end around it.
    EXPECT_EQ(already.kinds(), "v");
}

TEST_F(FrontPanelTest, SaveArmsAndDisarmsAndLightsItsButton)
{
    auto& p = h.panel();
    h.clickCentre(p.saveBtn);
    EXPECT_TRUE(h.proc->saveArmed);
    EXPECT_TRUE(p.saveBtn.lit);
    // The same button takes the arming back, and its light has to follow the processor's flag both
    // ways.
    h.clickCentre(p.saveBtn);
    EXPECT_FALSE(h.proc->saveArmed);
    EXPECT_FALSE(p.saveBtn.lit);
}

TEST_F(FrontPanelTest, AdvancedShowsAndHidesThePageAndLightsItsButton)
{
    auto& p = h.panel();
    if (p.page == nullptr) // until the page is built, a stand-in shows the switching
    {
        // The panel owns the page through this pointer, and adding it as a hidden child gives the
        // state the assertion below expects.
        p.page = std::make_unique<juce::Component>();
        p.addChildComponent(*p.page);
    }
    ASSERT_FALSE(p.page->isVisible());
    h.clickCentre(p.advBtn);
    EXPECT_TRUE(p.page->isVisible());
    EXPECT_TRUE(p.advBtn.lit);
    // The result is dropped so that the areas read at the end belong to the click that hides the
    // page.
    h.repaints();
    h.clickCentre(p.advBtn);
    EXPECT_FALSE(p.page->isVisible());
    EXPECT_FALSE(p.advBtn.lit);
    // Hiding the page uncovers the front panel, so the whole of it has to be redrawn, not just the
    // button.
    EXPECT_TRUE(h.repaintsOf(p, h.repaints()).containsRectangle(p.getLocalBounds()));
}

TEST_F(FrontPanelTest, AdvancedWithoutAPageDoesNothing)
{
    auto& p = h.panel();
    // Moving out of the pointer leaves the panel's own pointer null, while the component itself
    // stays alive in the local variable.
    auto page = std::move(p.page); // a panel whose page is not there
    h.clickCentre(p.advBtn);
    EXPECT_FALSE(p.advBtn.lit);
    // Gives the page back to its owner before the panel is used again. The check above is not a
    // fatal one, so this line is reached even when it fails.
    p.page = std::move(page);
}

// Which actions write inside one begin/value/end gesture, and which write with none.
TEST_F(FrontPanelTest, ChipActionsWriteInAGestureOrWithout)
{
    struct Case
    {
        const char* chip;
        const char* id;
        const char* kinds;
    };
    // "b v e" is begin, value, end, and "v" is a bare write. Cases run on one editor, so a click
    // starts from the state the earlier rows left. CENTER writes eight macros, but only the first
    // is watched.
    const Case cases[] = {
        { "VELOCITY", "veltoa", "b v e" }, { "SYNC", "sync", "b v e" },     { "LOOP", "floop", "b v e" },
        { "LEGATO", "legato", "b v e" },   { "CHORD", "chordon", "b v e" }, { "CHORUS I", "chorus", "v" },
        { "CHORUS II", "chorus", "v" },    { "POLY", "mono", "v" },         { "MONO", "mono", "v" },
        { "ARP", "arpon", "v" },           { "SEQ 64", "seqon", "v" },      { "CENTER", "mac1", "v" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chip);
        // Made anew for each case and attached just before the click, so it records the writes of
        // that one click to that one parameter.
        GestureRecorder rec(h.proc->apvts.getParameter(c.id));
        h.clickCentre(*findChip(h.panel(), c.chip));
        EXPECT_EQ(rec.kinds(), c.kinds);
    }
}

TEST_F(FrontPanelTest, ChoiceChipsAndMenuChipsWriteInAGesture)
{
    auto& p = h.panel();
    GestureRecorder type(h.proc->apvts.getParameter("ftype"));
    // Chips count from 0 and this row has no offset, so the fifth chip, "HP", writes the value 4.
    h.clickCentre(*p.ftypeChips->chips[4]);
    EXPECT_EQ(type.kinds(), "b v e");
    EXPECT_EQ(raw(h, "ftype"), 4.f);

    orx::menus::Result answer;
    // Takes the place of showing a real menu: it keeps the callback, and the test later picks an
    // item by calling it with that item's id. The lambda holds a reference to a local variable, so
    // the fixture's TearDown has to remove it.
    orx::menus::setPresenter([&](const juce::PopupMenu&, const juce::PopupMenu::Options&, orx::menus::Result r) {
        answer = std::move(r);
    });
    GestureRecorder delay(h.proc->apvts.getParameter("dlytime"));
    h.clickCentre(*findMenuChip(p, "dlytime"));
    // Proves that the click asked for a menu at all, before the callback is called.
    ASSERT_TRUE(answer);
    answer(10); // "1/4D"
    EXPECT_EQ(delay.kinds(), "b v e");
    EXPECT_EQ(findMenuChip(p, "dlytime")->text, "DELAY 1/4D");
}

TEST_F(FrontPanelTest, MatrixPageChipSwitchesTheRowsBetweenSlotsOneToFourAndFiveToEight)
{
    auto& p = h.panel();
    auto* chip = p.pageChip;
    // Found by text only while it still says "1-4"; after the first click the test relies on the
    // panel's pointer.
    ASSERT_EQ(chip, findChip(p, "1-4"));

    // Checks all four rows for a first slot counted from 0, while parameter names count from 1:
    // with first = 4, row 0 has index 4 and edits "m5amt". A failed ASSERT in here leaves only the
    // lambda, and the test goes on.
    const auto rowsAre = [&p](int first) {
        ASSERT_EQ(p.frontRows.size(), 4);
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            auto* row = p.frontRows[k];
            EXPECT_EQ(row->index, first + k);
            EXPECT_EQ(row->amtId, "m" + juce::String(first + k + 1) + "amt");
            EXPECT_EQ(row->getBounds(), Rect(1232, 384 + 33 * k, 272, 25));
            EXPECT_EQ(row->getParentComponent(), &p);
            EXPECT_TRUE(row->isVisible());
        }
    };

    h.clickCentre(*chip);
    EXPECT_EQ(p.matrixOffset, 4);
    EXPECT_EQ(chip->text, "5-8");
    rowsAre(4);
    // The first row now edits slot 5: a drag on its amount moves "m5amt".
    auto* row = p.frontRows[0];
    // A point near the right end of the 272 pixel wide row, where the amount is. Ten pixels
    // further right is 260, still inside the row.
    const juce::Point<float> amount(250.f, 12.f);
    h.down(*row, amount);
    h.drag(*row, amount + juce::Point<float>(10.f, 0.f));
    h.up(*row, amount + juce::Point<float>(10.f, 0.f));
    EXPECT_NE(raw(h, "m5amt"), 0.f);
    EXPECT_EQ(raw(h, "m1amt"), 0.f);

    h.clickCentre(*chip);
    EXPECT_EQ(p.matrixOffset, 0);
    EXPECT_EQ(chip->text, "1-4");
    rowsAre(0);
    // Counts the panel's children rather than its row list, so a replaced row left behind in the
    // panel would show up as a fifth.
    int panelRows = 0;
    for (auto* c : p.getChildren())
        panelRows += dynamic_cast<orx::MatrixRow*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(panelRows, 4); // the old rows are gone from the panel
}

TEST_F(FrontPanelTest, OctaveButtonsMoveTheKeyboardWithinItsRange)
{
    auto& p = h.panel();
    struct Case
    {
        juce::Component* button;
        int expected;
    };
    // Each step is 12 notes, and the sequence goes on from the previous one: up from 36 to 84,
    // then down from there to 12. The last press of each sequence meets the limit and must change
    // nothing.
    const Case up[] = { { &p.octUpBtn, 48 }, { &p.octUpBtn, 60 }, { &p.octUpBtn, 72 }, { &p.octUpBtn, 84 },
                        { &p.octUpBtn, 84 } };
    const Case down[] = { { &p.octDownBtn, 72 }, { &p.octDownBtn, 60 }, { &p.octDownBtn, 48 },
                          { &p.octDownBtn, 36 }, { &p.octDownBtn, 24 }, { &p.octDownBtn, 12 },
                          { &p.octDownBtn, 12 } };
    EXPECT_EQ(p.keys.baseNote, 36);
    // The two arrays differ in length and so in type, so the loop runs over pointers to their
    // first elements and picks the length by comparing the pointer with up.
    for (const auto* sequence : { static_cast<const Case*>(up), static_cast<const Case*>(down) })
        for (size_t i = 0; i < (sequence == up ? std::size(up) : std::size(down)); ++i)
        {
            h.clickCentre(*sequence[i].button);
            EXPECT_EQ(p.keys.baseNote, sequence[i].expected);
        }
}

TEST_F(FrontPanelTest, OctaveChangeReleasesAHeldKeyButTheLimitDoesNot)
{
    auto& p = h.panel();
    auto& state = h.proc->keyboardState;
    // Sets up a held key without the mouse. Both places are needed: the keyboard state knows the
    // note sounds, and the keyboard component knows which note it has to release.
    const auto hold = [&](int note) {
        state.noteOn(1, note, 1.f);
        p.keys.heldNote = note;
    };

    hold(40);
    h.clickCentre(p.octUpBtn);
    EXPECT_FALSE(state.isNoteOn(1, 40));
    EXPECT_EQ(p.keys.heldNote, -1);

    // Puts the keyboard at its upper limit directly, so the next press up cannot move it.
    p.keys.baseNote = 84;
    hold(90);
    h.clickCentre(p.octUpBtn); // already at the top: nothing happens
    EXPECT_TRUE(state.isNoteOn(1, 90));
    EXPECT_EQ(p.keys.heldNote, 90);
    h.clickCentre(p.octDownBtn);
    EXPECT_FALSE(state.isNoteOn(1, 90));
    EXPECT_EQ(p.keys.baseNote, 72);
}

TEST_F(FrontPanelTest, LcdArrowsStepTheSoundAtOnce)
{
    auto& p = h.panel();
    const auto& bank = orx::factoryBank();
    ASSERT_EQ(h.proc->currentFactory, 0);
    // Clears away the repaints of building and opening, so the areas read after the click are its
    // own.
    h.repaints();
    h.click(p.lcd, { p.lcd.getWidth() - 10.f, 20.f });
    EXPECT_EQ(h.proc->currentFactory, 1);
    EXPECT_EQ(h.proc->soundName, juce::String(bank[1].name));
    const auto areas = h.repaints();
    // Stepping to another sound must redraw all the memory buttons, not only the LCD.
    for (auto& button : p.memButtons)
        EXPECT_FALSE(h.repaintsOf(*button, areas).isEmpty());

    // The first click goes from sound 1 back to 0, and the second steps below 0 and lands on the
    // last sound of the bank.
    h.click(p.lcd, { 10.f, 20.f });
    h.click(p.lcd, { 10.f, 20.f });
    EXPECT_EQ(h.proc->currentFactory, static_cast<int>(bank.size()) - 1); // wraps around
}

TEST_F(FrontPanelTest, WheelsWriteTheProcessorsPendingValues)
{
    auto& p = h.panel();
    // The wheel is 168 high and 40 of that is not travel, which leaves 128. The press at y 84 is
    // the middle of its height.
    const float travel = static_cast<float>(p.pitchWheel.getHeight() - 40);
    const juce::Point<float> middle(20.f, 84.f);

    h.down(p.pitchWheel, middle);
    // A quarter of the travel, 32 pixels up, is half of the bend's upward range, since the full
    // bend of 1 is reached 64 pixels from the centre.
    h.drag(p.pitchWheel, middle - juce::Point<float>(0.f, travel / 4.f));
    EXPECT_FLOAT_EQ(h.proc->pendingPitchBend.load(), 0.5f);
    h.up(p.pitchWheel, middle - juce::Point<float>(0.f, travel / 4.f));
    EXPECT_EQ(h.proc->pendingPitchBend.load(), 0.f); // springs back

    h.down(p.modWheel, middle);
    // The modulation wheel runs from 0 to 1 over the whole travel, so 64 of 128 pixels give 0.5.
    // It is read after the release: unlike the pitch wheel, this one stays where it was left.
    h.drag(p.modWheel, middle - juce::Point<float>(0.f, travel / 2.f));
    h.up(p.modWheel, middle - juce::Point<float>(0.f, travel / 2.f));
    EXPECT_FLOAT_EQ(h.proc->pendingModWheel.load(), 0.5f);
}

TEST_F(FrontPanelTest, PitchWheelHeldWhenTheEditorClosesSpringsBack)
{
    auto& p = h.panel();
    const juce::Point<float> middle(20.f, 84.f);
    h.down(p.pitchWheel, middle);
    h.drag(p.pitchWheel, middle - juce::Point<float>(0.f, 30.f));
    ASSERT_GT(h.proc->pendingPitchBend.load(), 0.f);
    // Closes the editor with the button still down, so no release event arrives. The panel
    // reference is dangling from here on; only the processor, which outlives the editor, may be
    // read.
    h.editor.reset();
    EXPECT_EQ(h.proc->pendingPitchBend.load(), 0.f);
}

TEST_F(FrontPanelTest, SnapshotOfTheWholePanel)
{
    // Runs one tick first, so the picture shows the panel after an update. The test checks only
    // that the image file was written, not what it looks like.
    h.tick();
    const auto file = EditorHarness::snapshot(h.panel(), "front-panel");
    EXPECT_TRUE(file.existsAsFile());
}

} // namespace
