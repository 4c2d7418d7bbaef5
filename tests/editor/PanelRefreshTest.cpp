/*
 * Drives the editor's periodic tick by hand and checks what the panel takes over from the
 * processor and which components ask for a repaint. A test sets parameters, meters or notes,
 * ticks, then reads the component's fields or the repaint areas the harness gathered. Nothing on
 * the panel is expected to follow a change before the next tick. Reading the areas also clears
 * them, so a test that wants those of one tick reads them once before it and once after. The other
 * half of the contract is checked as well: a state that has not changed must cause no repaint.
 */
#include "EditorHarness.h"
#include "PanelTestParts.h"

#include "editor/Layout.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using editor_testing::EditorHarness;
using orx::Chip;

class PanelRefreshTest : public ::testing::Test
{
protected:
    // Every parameter at its default: no effect lights a scope badge unless a test turns it on.
    PanelRefreshTest() { proc.loadSoundState(juce::ValueTree("SOUND")); }

    // Ticks once and tells whether anything inside c asked for a repaint.
    bool tickRepaints(const juce::Component& c)
    {
        // Drops the areas gathered so far, so that the answer covers this one tick.
        h.repaints();
        h.tick();
        return !h.repaintsOf(c, h.repaints()).isEmpty();
    }

    // Replaces the whole set of live modulation values: entries not listed go to 0, so nothing is
    // left over from an earlier call. Mod wheel, peak and performer flag are not touched and need
    // setting on their own.
    void setMeters(int voices, std::initializer_list<std::pair<int, float>> display = {})
    {
        proc.meters.voices = voices;
        for (auto& entry : proc.meters.display)
            entry = 0.f;
        for (const auto& [index, value] : display)
            proc.meters.display[static_cast<size_t>(index)] = value;
    }

    // Slots count from 1 here, as in the parameter names m1src, m1dst and m1amt; the rows on the
    // panel count from 0. Source 0 leaves the slot without a source.
    void setSlot(int slot, int src, int dst, float amt)
    {
        const auto n = juce::String(slot);
        // The joined string lives until the end of the statement, so the pointer into it holds for
        // the whole call.
        proc.setValue(("m" + n + "src").toRawUTF8(), static_cast<float>(src));
        proc.setValue(("m" + n + "dst").toRawUTF8(), static_cast<float>(dst));
        proc.setValue(("m" + n + "amt").toRawUTF8(), amt);
    }

    // Must stay the first member: the two references below are bound through it, and the
    // constructor body already uses proc.
    EditorHarness h;
    orx::Panel& panel = h.panel();
    orx::OrnivaProcessor& proc = *h.proc;
};

// ---- oscillator slots ---------------------------------------------------------------------------

TEST_F(PanelRefreshTest, OscillatorSlotsRebindOncePerModeChange)
{
    // The loops further down read through these pointers, so a missing slot has to end the test
    // here.
    for (auto* slot : panel.osc1Slots)
        ASSERT_NE(slot, nullptr);
    for (auto* slot : panel.osc2Slots)
        ASSERT_NE(slot, nullptr);
    struct Case
    {
        const char* modeId;
        int mode;
        std::vector<const char*> ids;
        std::vector<const char*> labels;
    };
    // Ids and labels are listed in slot order. A parameter may sit in different slots: o1oct is
    // the second knob in mode 0 and the third in mode 1. The level stays last in every mode.
    const Case cases[] = {
        { "o1mode", 0, { "o1shape", "o1oct", "pwm", "o1lvl" }, { "WAVE", "OCTAVE", "PWM", "LEVEL" } },
        { "o1mode", 1, { "ssdet", "ssmix", "o1oct", "o1lvl" }, { "DETUNE", "MIX", "OCTAVE", "LEVEL" } },
        { "o1mode", 2, { "fm1ratio", "fm1index", "fm1fb", "o1lvl" }, { "RATIO", "INDEX", "FEEDBK", "LEVEL" } },
        { "o1mode", 3, { "wt1table", "wt1pos", "o1oct", "o1lvl" }, { "TABLE", "POSITION", "OCTAVE", "LEVEL" } },
        { "o2mode", 0, { "o2shape", "o2oct", "o2semi", "o2fine", "o2lvl" }, { "WAVE", "OCT", "SEMI", "FINE", "LEVEL" } },
        { "o2mode", 1, { "fm2ratio", "fm2index", "fm2fb", "o2oct", "o2lvl" }, { "RATIO", "INDEX", "FEEDBK", "OCT", "LEVEL" } },
        { "o2mode", 2, { "wt2table", "wt2pos", "o2oct", "o2semi", "o2lvl" }, { "TABLE", "POS", "OCT", "SEMI", "LEVEL" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.modeId) + " " + juce::String(c.mode));
        proc.setValue(c.modeId, static_cast<float>(c.mode));
        // One tick has to be enough for all the slots to follow the new mode.
        h.tick();
        const bool first = juce::String(c.modeId) == "o1mode";
        for (size_t k = 0; k < c.ids.size(); ++k)
        {
            auto* knob = first ? panel.osc1Slots[k] : panel.osc2Slots[k];
            EXPECT_EQ(knob->paramId, c.ids[k]);
            EXPECT_EQ(knob->label, c.labels[k]);
            // Id and label could be right while the knob still moves the old parameter, so the
            // bound parameter is compared too.
            EXPECT_EQ(knob->param, proc.apvts.getParameter(c.ids[k]));
        }
    }

    // Switching away and back between two ticks binds nothing: the tick sees the same mode.
    proc.setValue("o1mode", 2.f);
    h.tick();
    // The addresses of the attachments are kept to see whether a slot was bound anew.
    std::vector<const void*> attachments;
    for (auto* knob : panel.osc1Slots)
        attachments.push_back(knob->attachment.get());
    // Both changes fall between two ticks, so the refresh sees mode 2 before and after.
    proc.setValue("o1mode", 0.f);
    proc.setValue("o1mode", 2.f);
    h.repaints();
    h.tick();
    const auto areas = h.repaints();
    for (size_t k = 0; k < attachments.size(); ++k)
    {
        EXPECT_EQ(panel.osc1Slots[k]->attachment.get(), attachments[k]);
        EXPECT_TRUE(h.repaintsOf(*panel.osc1Slots[k], areas).isEmpty());
    }
}

// The mode changing under a drag of a slot knob (automation, a program change, a controller): the
// drag finishes on the parameter it began on, in one whole gesture, and the slots follow the mode
// at the first tick after the release.
TEST_F(PanelRefreshTest, OscillatorSlotsWaitForAHeldSlotKnobToBeLetGo)
{
    proc.setValue("o1mode", 0.f);
    h.tick();
    auto& wave = *panel.osc1Slots[0];
    ASSERT_EQ(wave.paramId, "o1shape");
    const float detuneBefore = proc.apvts.getRawParameterValue("ssdet")->load();
    // The recorders must be listening before the mouse goes down, or the beginning of the gesture
    // would be missed. The second one watches ssdet, which the same knob would take over in mode
    // 1.
    editor_testing::GestureRecorder shape(proc.apvts.getParameter("o1shape"));
    editor_testing::GestureRecorder detune(proc.apvts.getParameter("ssdet"));

    const auto centre = wave.slider.getLocalBounds().toFloat().getCentre();
    h.down(wave.slider, centre);
    h.drag(wave.slider, centre + juce::Point<float>(0.f, -10.f));
    // Changes the mode the way a host does, in normalised form and with notification, while the
    // mouse button is still down.
    proc.apvts.getParameter("o1mode")->setValueNotifyingHost(proc.apvts.getParameter("o1mode")->convertTo0to1(1.f));
    // Several ticks, so that the binding is shown to wait for the release and not just for one
    // refresh.
    h.tick(3);
    std::vector<juce::String> held;
    for (auto* knob : panel.osc1Slots)
        held.push_back(knob->paramId + " " + knob->label);
    EXPECT_EQ(held, (std::vector<juce::String> { "o1shape WAVE", "o1oct OCTAVE", "pwm PWM", "o1lvl LEVEL" }));
    h.drag(wave.slider, centre + juce::Point<float>(0.f, -30.f));
    // Released where the last drag ended, so letting go adds no further value.
    h.up(wave.slider, centre + juce::Point<float>(0.f, -30.f));

    // One begin, one value for each of the two drags and one end. A rebinding in the middle would
    // split this gesture or leave it open.
    EXPECT_EQ(shape.kinds(), "b v v e");
    EXPECT_TRUE(detune.events.empty());
    // The new mode's first parameter must not pick up the position of the drag.
    EXPECT_EQ(proc.apvts.getRawParameterValue("ssdet")->load(), detuneBefore);

    h.tick();
    std::vector<juce::String> after;
    for (auto* knob : panel.osc1Slots)
        after.push_back(knob->paramId + " " + knob->label);
    EXPECT_EQ(after, (std::vector<juce::String> { "ssdet DETUNE", "ssmix MIX", "o1oct OCTAVE", "o1lvl LEVEL" }));

    // The level knob keeps its parameter in every mode: holding it holds nothing back.
    auto& level = *panel.osc1Slots[3];
    const auto levelCentre = level.slider.getLocalBounds().toFloat().getCentre();
    // The mode changes under this held knob too, but as its parameter is the same in both modes,
    // the other slots need not wait for the release.
    h.down(level.slider, levelCentre);
    proc.setValue("o1mode", 2.f);
    h.tick();
    EXPECT_EQ(panel.osc1Slots[0]->paramId, "fm1ratio");
    h.up(level.slider, levelCentre);
}

// ---- chips ----------------------------------------------------------------------------------------

TEST_F(PanelRefreshTest, ChipsLightFromTheirParameters)
{
    auto* poly = panel.polyChip;
    auto* mono = panel.monoChip;
    auto* arp = panel.arpChip;
    auto* seq = panel.seqChip;
    auto* velocity = panel.velocityChip;
    auto* chorus1 = panel.chorus1Chip;
    auto* chorus2 = panel.chorus2Chip;
    auto* sync = panel.syncChip;
    // The table below reads these chips without further checks.
    for (auto* chip : { poly, mono, arp, seq, velocity, chorus1, chorus2, sync })
        ASSERT_NE(chip, nullptr);
    auto* ftype = panel.ftypeChips;
    ASSERT_NE(ftype, nullptr);
    orx::MenuChip* delay = nullptr;
    // The delay chip has no pointer of its own on the panel, so it is looked up by its parameter.
    for (auto* chip : panel.menuChips)
        if (chip->paramId == "dlytime")
            delay = chip;
    ASSERT_NE(delay, nullptr);

    struct Case
    {
        const char* id;
        float value;
        Chip* chip;
        bool lit;
    };
    // The rows run in order on one processor, and each changes one parameter, so the others keep
    // the values of earlier rows. The velocity chip lights above a small threshold: 0.02 is enough
    // and 0.005 is not. Chorus 3 lights both chorus chips, while 1 and 2 light one each.
    const Case cases[] = {
        { "mono", 1.f, mono, true },      { "mono", 1.f, poly, false },    { "mono", 0.f, poly, true },
        { "mono", 0.f, mono, false },     { "arpon", 1.f, arp, true },     { "arpon", 0.f, arp, false },
        { "seqon", 1.f, seq, true },      { "seqon", 0.f, seq, false },    { "veltoa", 0.02f, velocity, true },
        { "veltoa", 0.005f, velocity, false }, { "chorus", 1.f, chorus1, true }, { "chorus", 1.f, chorus2, false },
        { "chorus", 2.f, chorus1, false }, { "chorus", 2.f, chorus2, true }, { "chorus", 3.f, chorus1, true },
        { "chorus", 3.f, chorus2, true },  { "sync", 1.f, sync, true },    { "sync", 0.f, sync, false },
        { "ftype", 4.f, ftype->chips[4], true }, { "ftype", 4.f, ftype->chips[3], false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value) + " " + c.chip->text);
        proc.setValue(c.id, c.value);
        h.tick();
        EXPECT_EQ(c.chip->lit, c.lit);
    }
    // A menu chip shows its parameter's choice in its text, here the one at index 6.
    proc.setValue("dlytime", 6.f);
    h.tick();
    EXPECT_EQ(delay->text, "DELAY 1/8D");

    // An unchanged state repaints no chip; one changed flag repaints that chip alone.
    EXPECT_FALSE(tickRepaints(panel));
    // The last arpon row of the table left it at 0, so this is a real change; seqon is not touched
    // and serves as the control.
    proc.setValue("arpon", 1.f);
    h.repaints();
    h.tick();
    const auto areas = h.repaints();
    EXPECT_FALSE(h.repaintsOf(*arp, areas).isEmpty());
    EXPECT_TRUE(h.repaintsOf(*seq, areas).isEmpty());
}

TEST_F(PanelRefreshTest, LearnChipAndChordLabelFollowTheCapture)
{
    // The ADVANCED page's chip and label, or stand-ins on the panel where the page has none.
    if (panel.learnChip == nullptr)
        panel.learnChip = panel.action("LEARN", {});
    auto* learn = panel.learnChip;
    if (panel.chordLabel == nullptr)
        panel.chordLabel = std::make_unique<juce::Label>();
    // The refresh turns this flag into both the light and the text, and must undo both when it
    // falls.
    proc.chordCapture = true;
    h.tick();
    EXPECT_TRUE(learn->lit);
    EXPECT_EQ(learn->text, "TOQUE...");
    proc.chordCapture = false;
    h.tick();
    EXPECT_FALSE(learn->lit);
    EXPECT_EQ(learn->text, "LEARN");

    struct Case
    {
        std::vector<int> intervals;
        const char* text;
    };
    // Intervals are semitones from C. Negative ones wrap into the octave, so -5 reads as 7, a G.
    // From 12 upwards one mark is added, however many octaves up: 12 and 24 both read C'. An empty
    // list leaves just the beginning of the text.
    const Case cases[] = {
        { { 0, 7, 12 }, "C = C  G  C'" },
        { { 0, 4, 7, 12 }, "C = C  E  G  C'" },
        { { -5 }, "C = G" },
        { { 24 }, "C = C'" },
        { { 1, 3, 8, 10, 11 }, "C = C#  Eb  Ab  Bb  B" },
        { {}, "C = " },
    };
    for (const auto& c : cases)
    {
        {
            // The inner scope gives the lock back before the tick, which reads the same list; a
            // SpinLock cannot be taken twice by one thread.
            const juce::SpinLock::ScopedLockType lock(proc.seqLock);
            proc.chordIntervals = c.intervals;
        }
        h.tick();
        EXPECT_EQ(panel.chordLabel->getText(), c.text);
    }
}

// ---- live modulation --------------------------------------------------------------------------------

class LiveModulationTest : public PanelRefreshTest
{
protected:
    // Silences everything that could light a knob: the direct LFO amount, all eight matrix slots
    // and the mod wheel. What glows in a test then comes from what that test sets. The cutoff
    // starts at 1200 so that there is room to move up.
    LiveModulationTest()
    {
        filterIndex = panel_parts::moduleIndex(panel, "FILTER");
        cutoff = panel_parts::knobOf(panel, "cutoff");
        res = panel_parts::knobOf(panel, "res");
        proc.setValue("cutoff", 1200.f);
        proc.setValue("lfo1filt", 0.f);
        for (int slot = 1; slot <= 8; ++slot)
            setSlot(slot, 0, 0, 0.f);
        proc.meters.modWheel = 0.f;
    }

    // The checks stand here and not in the constructor because a fatal assertion needs a function
    // returning void; a failure here also keeps the test body from running with null knobs.
    void SetUp() override
    {
        ASSERT_LT(filterIndex, panel.modules.size());
        ASSERT_NE(cutoff, nullptr);
        ASSERT_NE(res, nullptr);
        ASSERT_TRUE(filterModule().controls.contains(cutoff));
    }

    // Looked up by index on each call, so no reference is kept across changes to the module list.
    const orx::ModuleInfo& filterModule() const { return panel.modules[filterIndex]; }

    // Whether the FILTER module's header glow, which reaches 16 beyond the module, was asked to
    // repaint; the areas are the editor's, the module's rectangle the panel's.
    bool headerRepainted(const juce::RectangleList<int>& areas) const
    {
        // The whole grown rectangle must be covered. A repaint of the scope or of one knob inside
        // the module is not enough to count as the header.
        return h.repaintsOf(panel, areas).containsRectangle(orx::L::filter.expanded(16));
    }

    // Ticks once and tells whether the cutoff knob or the FILTER module's header asked for a
    // repaint (the scope beside it animates on its own while voices sound).
    bool tickRepaintsHighlight()
    {
        // Both questions are asked of the same tick: the areas are fetched once and kept, because
        // fetching clears them.
        h.repaints();
        h.tick();
        const auto areas = h.repaints();
        return !h.repaintsOf(cutoff->slider, areas).isEmpty() || headerRepainted(areas);
    }

    size_t filterIndex = 0;
    orx::Knob* cutoff = nullptr;
    orx::Knob* res = nullptr;
};

TEST_F(LiveModulationTest, KnobAndModuleShowTheStrongestSource)
{
    struct Case
    {
        int src;
        juce::Colour colour;
        const char* name;
    };
    // Several sources share a name and colour: 1 and 2 read LFO, and 3, 4, 8, 9 and 10 read ENV.
    // The knob and its module must agree on each.
    const Case cases[] = {
        { 1, orx::col::neonLfo, "LFO" },       { 2, orx::col::neonLfo, "LFO" },
        { 3, orx::col::trace2, "ENV" },        { 4, orx::col::trace2, "ENV" },
        { 5, orx::col::neonVel, "VELOCITY" },  { 6, orx::col::neonWheel, "MOD WHEEL" },
        { 7, orx::col::neonAt, "AFTERTOUCH" }, { 8, orx::col::trace2, "ENV" },
        { 9, orx::col::trace2, "ENV" },        { 10, orx::col::trace2, "ENV" },
    };
    // Set once before the loop: the amount of movement stays the same, so only the source in the
    // slot decides the colour.
    setMeters(1, { { 9, 1.f } }); // cutoff one octave up
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.src);
        setSlot(1, c.src, 9, 0.5f);
        h.tick();
        EXPECT_TRUE(cutoff->lnf.neonOn);
        EXPECT_EQ(cutoff->lnf.neonColour, c.colour);
        EXPECT_EQ(filterModule().neon, c.colour);
        EXPECT_EQ(filterModule().neonSource, c.name);
    }
    // The base mark is the knob's own normalised value and the live one is the modulated value.
    // One octave doubles 1200 to 2400, and that is mapped back to 0 to 1; adding a share to the
    // normalised value would miss on a skewed range.
    auto& p = *cutoff->param;
    EXPECT_EQ(cutoff->lnf.neonBase, p.getValue());
    // The live value went through the skewed range's mapping.
    EXPECT_NEAR(cutoff->lnf.neonLive, p.convertTo0to1(p.convertFrom0to1(p.getValue()) * 2.f), 1e-6f);
    // The resonance sits in the same module, but nothing moves it, so the module's glow must not
    // spread to its knobs.
    EXPECT_FALSE(res->lnf.neonOn);
}

TEST_F(LiveModulationTest, RepaintsTheKnobAndModuleOnlyWhenTheHighlightChanges)
{
    // From dark to lit is the first change, which has to repaint the knob as well as the header.
    setSlot(1, 5, 9, 0.5f);
    setMeters(1, { { 9, 1.f } });
    h.repaints();
    h.tick();
    auto areas = h.repaints();
    EXPECT_FALSE(h.repaintsOf(cutoff->slider, areas).isEmpty());
    EXPECT_TRUE(headerRepainted(areas));

    // The highlight is still on, but nothing about it moved, so there is nothing to redraw.
    EXPECT_FALSE(tickRepaintsHighlight());
    proc.meters.display[9] = 1.001f; // moves the live value by less than the threshold
    EXPECT_FALSE(tickRepaintsHighlight());

    // The modulation value stays at 1; the voice count alone has to switch the highlight off.
    setMeters(0, { { 9, 1.f } }); // no voice sounds: everything goes dark
    h.repaints();
    h.tick();
    areas = h.repaints();
    EXPECT_FALSE(cutoff->lnf.neonOn);
    EXPECT_EQ(filterModule().neon, juce::Colours::transparentBlack);
    EXPECT_EQ(filterModule().neonSource, "");
    EXPECT_FALSE(h.repaintsOf(cutoff->slider, areas).isEmpty());
    EXPECT_TRUE(headerRepainted(areas));
    // Going dark is a single change too, and the tick after it is quiet again.
    EXPECT_FALSE(tickRepaintsHighlight());
}

TEST_F(LiveModulationTest, SourcesWithoutAMatrixSlot)
{
    // LFO 1 to cutoff outweighs a weaker matrix sum.
    proc.setValue("lfo1filt", 0.5f);
    // Entry 18 carries LFO 1's own movement, which the lfo1filt amount scales; entry 9, the matrix
    // sum for the cutoff, is 0 here.
    setMeters(1, { { 18, 1.f } });
    h.tick();
    EXPECT_TRUE(cutoff->lnf.neonOn);
    EXPECT_EQ(cutoff->lnf.neonColour, orx::col::neonLfo);
    EXPECT_EQ(filterModule().neonSource, "LFO");

    // A slot whose sum dominates gives its own source.
    setSlot(1, 5, 9, 0.5f);
    // The matrix now moves the cutoff by 1.5, more than the LFO's 1 * 0.5, so the slot's source
    // takes over the colour.
    setMeters(1, { { 18, 1.f }, { 9, 1.5f } });
    h.tick();
    EXPECT_EQ(cutoff->lnf.neonColour, orx::col::neonVel);

    // No source at all: the mod wheel, while it is up.
    proc.setValue("lfo1filt", 0.f);
    setSlot(1, 0, 0, 0.f);
    // The resonance moves by 0.3 although no slot points at it, which leaves the raised wheel as
    // the explanation.
    setMeters(1, { { 10, 0.3f } });
    proc.meters.modWheel = 0.5f;
    h.tick();
    EXPECT_TRUE(res->lnf.neonOn);
    EXPECT_EQ(res->lnf.neonColour, orx::col::neonWheel);
    EXPECT_EQ(filterModule().neonSource, "MOD WHEEL");
    // With the wheel down no source is left to name, so the knob goes dark even though its value
    // of 0.3 is still there.
    proc.meters.modWheel = 0.f;
    h.tick();
    EXPECT_FALSE(res->lnf.neonOn);
}

TEST_F(LiveModulationTest, EqualAmountsLeaveTheLowerSlotAndAClampedValueStaysDark)
{
    // Amounts are compared by size without their sign: 0.5 and -0.5 tie, and slot 2 wins over slot
    // 3. The colour is therefore velocity's and not aftertouch's.
    setSlot(2, 5, 10, 0.5f);
    setSlot(3, 7, 10, -0.5f);
    setMeters(1, { { 10, 0.3f } });
    h.tick();
    EXPECT_EQ(res->lnf.neonColour, orx::col::neonVel);

    // The cutoff is already at the top of its range. An octave up would give 40000, is held at
    // 20000 and equals the base, so there is no movement to show.
    proc.setValue("cutoff", 20000.f);
    setSlot(1, 1, 9, 1.f);
    setMeters(1, { { 9, 1.f } });
    h.tick();
    EXPECT_FALSE(cutoff->lnf.neonOn);
}

TEST_F(LiveModulationTest, KnobsOfAHiddenPageNeverLight)
{
    juce::Component hidden;
    // Added without being shown, unlike addAndMakeVisible, so the first tick meets a hidden
    // parent.
    panel.addChildComponent(hidden);
    hidden.setBounds(orx::L::advArea);
    auto* knob = panel.knob("drive", "DRIVE", 30.f, &hidden);
    setSlot(1, 1, 11, 0.5f);
    setMeters(1, { { 11, 0.4f } });
    h.tick();
    EXPECT_FALSE(knob->lnf.neonOn);
    // The modulation has been there all along; visibility alone switches the light on, and off
    // again below.
    hidden.setVisible(true);
    h.tick();
    EXPECT_TRUE(knob->lnf.neonOn);
    hidden.setVisible(false);
    h.tick();
    EXPECT_FALSE(knob->lnf.neonOn);
    // Takes the local component out of the panel while both still exist.
    panel.removeChildComponent(&hidden);
}

TEST_F(LiveModulationTest, LfoModuleReadsOnWhileItsLfoIsInUse)
{
    const size_t lfo = panel_parts::moduleIndex(panel, "LFO 1");
    // An index at or past the end means that no such module was found.
    ASSERT_LT(lfo, panel.modules.size());
    setSlot(4, 1, 0, 0.5f); // LFO 1 as a source, whatever its destination
    setMeters(1);
    h.tick();
    EXPECT_EQ(panel.modules[lfo].neon, orx::col::neonLfo);
    EXPECT_EQ(panel.modules[lfo].neonSource, "ON");

    // The slot still uses the LFO, but without a voice the module must not read as on.
    setMeters(0);
    h.tick();
    EXPECT_EQ(panel.modules[lfo].neonSource, "");
    // Frees the slot first, so that the small direct amount of 0.01 is the only use left and has
    // to be enough by itself.
    setSlot(4, 0, 0, 0.f);
    proc.setValue("lfo1filt", 0.01f);
    setMeters(1);
    h.tick();
    EXPECT_EQ(panel.modules[lfo].neonSource, "ON");
}

// ---- scope ----------------------------------------------------------------------------------------

TEST_F(PanelRefreshTest, ScopeAnimatesWhileBadgesShowAndRepaintsOnceAfterTheLevelDecays)
{
    setMeters(0);
    proc.meters.peak = 0.f;
    // This tick absorbs whatever the setup changed, so the next one shows the resting state.
    h.tick();
    EXPECT_FALSE(tickRepaints(panel.display)); // a steady sound without badges stays still

    proc.meters.performerFlag = true; // the performer runs with no sound
    // The level moves a quarter of the way to 0.4 on each tick: 0, 0.1, 0.175, 0.23125 and so on.
    // It is compared exactly, so the test repeats the same float steps and relies on the level
    // being 0 at the start.
    float expected = 0.f;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(tickRepaints(panel.display));
        ASSERT_EQ(panel.display.badges.size(), 1);
        EXPECT_STREQ(panel.display.badges[0].label, "ARP");
        expected += (0.4f - expected) * 0.25f;
        EXPECT_EQ(panel.display.level, expected);
    }

    // The badge goes away at once, but the level still has to fall, and the trace must be redrawn
    // for as long as it does.
    proc.meters.performerFlag = false;
    int ticks = 0;
    // The limit of 500 ends the test if the level never gets to 0.
    while (panel.display.level > 0.f && ticks < 500)
    {
        ASSERT_TRUE(tickRepaints(panel.display));
        ++ticks;
    }
    EXPECT_TRUE(panel.display.badges.isEmpty());
    EXPECT_EQ(panel.display.level, 0.f);
    EXPECT_FALSE(tickRepaints(panel.display)); // the tick that reached 0 was the last repaint
}

TEST_F(PanelRefreshTest, ScopeBadgesFollowTheirOrder)
{
    // Each of these settings calls for one badge. They are set in a different order from the one
    // expected, so the order must come from the scope's own list.
    proc.setValue("lfo1filt", 0.5f);
    proc.setValue("motdepth", 0.5f);
    proc.setValue("dlymix", 0.5f);
    proc.setValue("chorus", 1.f);
    proc.setValue("wind", 0.5f);
    proc.setValue("rvsmix", 0.5f);
    proc.setValue("revmix", 0.5f);
    proc.meters.modWheel = 0.5f;
    proc.meters.performerFlag = true;
    setMeters(2);
    h.tick();

    const std::vector<std::pair<juce::String, juce::Colour>> expected {
        { "ARP", orx::col::accent },
        { "LFO", orx::col::neonLfo },
        { "WHEEL", orx::col::neonWheel },
        { "MOTION", orx::col::ledFx },
        { "DELAY", juce::Colour(0xFFD0ABFF) }, // each channel c of ledFx: 255 - (255 - c) / 1.2
        { "CHORUS", orx::col::ledFx.interpolatedWith(orx::col::neonLfo, 0.5f) },
        { "WIND", juce::Colour(0xFFBFE9FF) },
        { "REVERSE", juce::Colour(0xFFFF7AD9) },
        { "SPACE", orx::col::ledMod },
    };
    // Stops here when the count is wrong, so the loop cannot read past the last badge.
    ASSERT_EQ(panel.display.badges.size(), static_cast<int>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k)
    {
        // The label is a plain character pointer; wrapping it in a String compares the text and
        // not the address.
        EXPECT_EQ(juce::String(panel.display.badges[static_cast<int>(k)].label), expected[k].first);
        EXPECT_EQ(panel.display.badges[static_cast<int>(k)].colour, expected[k].second) << expected[k].first;
    }

    // Silence keeps only the performer's badge.
    setMeters(0);
    proc.meters.peak = 0.f;
    h.tick();
    // The effect settings are still in place, so it is the silence that removes the other eight.
    ASSERT_EQ(panel.display.badges.size(), 1);
    EXPECT_STREQ(panel.display.badges[0].label, "ARP");
}

TEST_F(PanelRefreshTest, ScopeTakesTheEffectiveCutoffWhenASettingMoves)
{
    proc.meters.performerFlag = false;
    // With an amount of 2, the LFO's 0.25 gives 0.5 octave; with 0.5 from the matrix that makes
    // one octave, a factor of 2.
    proc.setValue("lfo1filt", 2.f);
    proc.setValue("cutoff", 1000.f);
    setMeters(1, { { 18, 0.25f }, { 9, 0.5f } }); // LFO 1 adds half an octave, the matrix another
    h.tick();
    EXPECT_EQ(panel.display.voices, 1);
    // Taken from the patch and not from the literal 1000, because the parameter's range conversion
    // may round the value.
    const float set = proc.buildPatch(proc.bpm.load()).cutoff;
    EXPECT_FLOAT_EQ(panel.display.cutoff, set * 2.f); // through exp2 of a float sum
    // The scope keeps both: the patch holds the cutoff as set, and the separate field holds the
    // one after modulation.
    EXPECT_EQ(panel.display.patch.cutoff, set);

    proc.setValue("cutoff", 20000.f);
    h.tick();
    // The octave of modulation is still on, so the shown cutoff would be 40000 without the upper
    // limit.
    EXPECT_EQ(panel.display.cutoff, 20000.f);

    // Quiet again: once the level has decayed the scope repaints only when a shown setting moves.
    proc.setValue("lfo1filt", 0.f);
    setMeters(0);
    proc.meters.peak = 0.f;
    for (int i = 0; i < 500 && panel.display.level > 0.f; ++i)
        h.tick();
    // One more tick takes in the last change before the scope is expected to be still.
    h.tick();
    EXPECT_FALSE(tickRepaints(panel.display));
    proc.setValue("res", 0.9f);
    // A moved setting brings one repaint although there is no sound, and the next tick is still
    // again.
    EXPECT_TRUE(tickRepaints(panel.display));
    EXPECT_EQ(panel.display.patch.res, proc.buildPatch(proc.bpm.load()).res);
    EXPECT_FALSE(tickRepaints(panel.display));
}

// ---- keys, wheels, memories -------------------------------------------------------------------------

TEST_F(PanelRefreshTest, KeysMirrorTheNotesOfEveryChannel)
{
    h.tick();
    // Two channels on purpose: the keys must show the notes of both, not those of a single
    // channel.
    proc.keyboardState.noteOn(5, 60, 1.f);
    proc.keyboardState.noteOn(1, 64, 1.f);
    EXPECT_TRUE(tickRepaints(panel.keys));
    EXPECT_TRUE(panel.keys.lit[60]);
    EXPECT_TRUE(panel.keys.lit[64]);
    EXPECT_FALSE(panel.keys.lit[62]);
    EXPECT_FALSE(tickRepaints(panel.keys));
    // Turning off one note has to clear its key and repaint; the note on channel 1 is still held.
    proc.keyboardState.noteOff(5, 60, 0.f);
    EXPECT_TRUE(tickRepaints(panel.keys));
    EXPECT_FALSE(panel.keys.lit[60]);
}

TEST_F(PanelRefreshTest, WheelsFollowIncomingMidiUnlessHeld)
{
    proc.meters.modWheel = 0.5f;
    // The pitch wheel runs from -1, so the far end is checked as well as a middle value of the mod
    // wheel.
    proc.meters.pitchBend = -1.f;
    h.repaints();
    h.tick();
    auto areas = h.repaints();
    EXPECT_EQ(panel.modWheel.value, 0.5f);
    EXPECT_EQ(panel.pitchWheel.value, -1.f);
    EXPECT_FALSE(h.repaintsOf(panel.modWheel, areas).isEmpty());
    EXPECT_FALSE(h.repaintsOf(panel.pitchWheel, areas).isEmpty());

    // A move of 0.0015 is ignored altogether: the wheel keeps the old value, so the next
    // comparison is still made against what is on screen.
    proc.meters.modWheel = 0.5015f; // below the threshold
    EXPECT_FALSE(tickRepaints(panel.modWheel));
    EXPECT_EQ(panel.modWheel.value, 0.5f);

    const juce::Point<float> grip { 20.f, 80.f };
    // From here until the release the wheel belongs to the user, and incoming values must not pull
    // it away.
    h.down(panel.modWheel, grip);
    proc.meters.modWheel = 0.9f;
    h.tick();
    EXPECT_EQ(panel.modWheel.value, 0.5f);
    h.up(panel.modWheel, grip);
    // The meter still holds 0.9, so the first tick after the release catches up without a new
    // message.
    h.tick();
    EXPECT_EQ(panel.modWheel.value, 0.9f);
}

TEST_F(PanelRefreshTest, MemoriesBlinkEverySixteenTicksWhileSaveIsArmed)
{
    // The memories refresh on every eighth tick, so the loop below must start on a multiple of
    // eight. A count of 13 needs 3 more ticks; one already on a multiple takes a full 8.
    h.tick(8 - panel.ticks % 8); // to a multiple of eight
    auto& m1 = *panel.memButtons[0];

    proc.saveArmed = true;
    std::vector<bool> shown; // the blink phase at every eighth tick
    // Covers 48 ticks, that is six refreshes or three full blinks.
    for (int t = 1; t <= 48; ++t)
    {
        h.repaints();
        h.tick();
        const bool repainted = !h.repaintsOf(m1, h.repaints()).isEmpty();
        EXPECT_EQ(repainted, t % 8 == 0) << "tick " << t;
        // The memory buttons take over the armed state at their first refresh, on tick 8, whereas
        // the save button is lit on tick 1.
        EXPECT_EQ(m1.armed, t >= 8);
        if (t % 8 == 0)
            shown.push_back(m1.blink);
        if (t == 1)
            EXPECT_TRUE(panel.saveBtn.lit);
    }
    // The phase flips at each refresh, so one on and off takes sixteen ticks. The comparison
    // starts at the second entry and does not care which phase came first.
    for (size_t k = 1; k < shown.size(); ++k)
        EXPECT_NE(shown[k], shown[k - 1]) << "eighth tick " << k;
    // The buttons must blink together, so each is compared with the first.
    for (auto& button : panel.memButtons)
        EXPECT_EQ(button->blink, m1.blink);

    proc.saveArmed = false;
    // The count is again a multiple of eight, so eight ticks reach exactly the next refresh, which
    // clears both states.
    h.tick(8);
    EXPECT_FALSE(m1.armed);
    EXPECT_FALSE(m1.blink);
    EXPECT_FALSE(panel.saveBtn.lit);

    // A memory pad being learned blinks the buttons without arming them.
    proc.startLearn(3);
    h.tick(16);
    // The phase at this point is not fixed; what matters is that the next refresh changes it.
    const bool first = m1.blink;
    h.tick(8);
    EXPECT_NE(m1.blink, first);
    EXPECT_FALSE(m1.armed);
    proc.cancelLearn();
    h.tick(8);
    EXPECT_FALSE(m1.blink);
}

TEST_F(PanelRefreshTest, MemoriesRepaintWhenTheCurrentMemoryChanges)
{
    h.tick();
    // Shows that the button is still before the change, so the repaint below comes from the new
    // memory.
    EXPECT_FALSE(tickRepaints(*panel.memButtons[7]));
    proc.currentMemory = 7;
    h.repaints();
    h.tick();
    const auto areas = h.repaints();
    // The refresh redraws the whole row of buttons, not just the memory left and the one chosen.
    for (auto& button : panel.memButtons)
        EXPECT_FALSE(h.repaintsOf(*button, areas).isEmpty());
}

// ---- matrix rows and step grid ------------------------------------------------------------------

TEST_F(PanelRefreshTest, PageRowsAndGridRefreshOnlyWhileThePageShows)
{
    if (panel.page == nullptr) // a stand-in for the ADVANCED page where the panel has none
    {
        panel.page = std::make_unique<juce::Component>();
        panel.addChildComponent(*panel.page);
        panel.page->setBounds(orx::L::advArea);
        // The row gets index 0, which belongs to slot 1 of the parameters.
        auto* row = panel.advRows.add(new orx::MatrixRow(proc, 0));
        panel.page->addAndMakeVisible(row);
        row->setBounds(28, 262, 492, 22);
        panel.stepGrid = std::make_unique<orx::StepGrid>(proc);
        panel.page->addAndMakeVisible(*panel.stepGrid);
        panel.stepGrid->setBounds(108, 506, 1300, 144);
        panel.grid = panel.stepGrid.get();
    }
    // The tests below read the first front row, so the list must not be empty.
    ASSERT_FALSE(panel.frontRows.isEmpty());
    auto* front = panel.frontRows[0];
    auto* row = panel.advRows[0];
    auto* grid = panel.stepGrid.get();
    panel.page->setVisible(false);
    // Brings the front row up to date with the page hidden, before the values to be noticed are
    // set.
    h.tick();

    // Adds one because rows count from 0 and slots from 1.
    setSlot(front->index + 1, 2, 3, 0.25f);
    setSlot(row->index + 1, 2, 3, 0.25f);
    {
        // The steps are guarded by this lock, which is let go before the tick reads them.
        const juce::SpinLock::ScopedLockType lock(proc.seqLock);
        proc.steps[0].semis = 5;
    }
    // What the hidden row and grid showed last; both must still hold it after the next tick.
    const auto rowShown = row->lastAmt;
    const auto gridShown = grid->lastSig;
    h.tick();
    // The front row is always on view, so it follows at once, which also proves that the tick saw
    // the new amount.
    EXPECT_EQ(front->lastAmt, 0.25f);
    EXPECT_EQ(row->lastAmt, rowShown);
    EXPECT_EQ(grid->lastSig, gridShown);

    // No value changes from here on: becoming visible must be enough for the row and grid to catch
    // up.
    panel.page->setVisible(true);
    h.repaints();
    h.tick();
    const auto areas = h.repaints();
    EXPECT_EQ(row->lastAmt, 0.25f);
    // The signature sums up what the grid last drew, so the new semitone in step 0 has to alter
    // it.
    EXPECT_NE(grid->lastSig, gridShown);
    EXPECT_FALSE(h.repaintsOf(*row, areas).isEmpty());
    EXPECT_FALSE(h.repaintsOf(*grid, areas).isEmpty());
    panel.page->setVisible(false);
}

// ---- the whole tick ---------------------------------------------------------------------------------

TEST_F(PanelRefreshTest, AnUnchangedStateRepaintsNothingForAHundredTicks)
{
    // A held note and a raised wheel make this a busy but steady state, a stricter case than an
    // idle panel.
    proc.keyboardState.noteOn(1, 48, 1.f);
    proc.meters.modWheel = 0.3f;
    // Lets the keys and the wheel take over their values before the count begins.
    h.tick(2);
    h.repaints();
    // A hundred ticks pass at least twelve of the eight-tick memory refreshes, so those must stay
    // quiet too.
    h.tick(100);
    // The areas are not narrowed to one component, so a repaint anywhere in the editor fails the
    // test.
    EXPECT_TRUE(h.repaints().isEmpty());
}

} // namespace
