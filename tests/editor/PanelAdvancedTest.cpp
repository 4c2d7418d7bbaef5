/*
 * Checks the ADVANCED page of the editor's panel: where its controls stand, what they say and what
 * clicking them does to the processor. Most tests run on a fixture that builds an editor harness
 * and opens the page by a click, then find controls in the panel's lists and compare them with
 * tables of expected bounds and texts. The behaviour tests go on from there: they click chips,
 * send notes through the processor's audio callback and read back the chord, the steps and the
 * parameters. The chord intervals and the steps are read under the processor's sequencer lock.
 * Each test has a harness of its own, so nothing carries over between tests, though the cases
 * looped over inside one test share it.
 */
#include "editor/EditorHarness.h"

#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/ParameterWrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

namespace
{
// Each test shows the ADVANCED page through its button first, as a user would.
class AdvancedPage : public ::testing::Test
{
protected:
    // The page starts hidden and the button flips it, so a test on this fixture that clicks the
    // button again would hide the page.
    void SetUp() override { h.clickCentre(panel.advBtn); }

    juce::Component& page() { return *panel.page; }

    // The panel's list holds the front panel's knobs as well as the page's, so the parent decides
    // which ones count. Gives null when the page has no such knob; callers assert on that before
    // they use it.
    orx::Knob* pageKnob(const juce::String& id)
    {
        for (auto* k : panel.knobs)
            if (k->paramId == id && k->getParentComponent() == panel.page.get())
                return k;
        return nullptr;
    }

    // Matches the text shown at the moment of the call. The learn chip reads "TOQUE..." during a
    // capture, so looking up "LEARN" finds it only outside one.
    orx::Chip* pageChip(const juce::String& text)
    {
        for (auto* chip : panel.chips)
            if (chip->text == text && chip->getParentComponent() == panel.page.get())
                return chip;
        return nullptr;
    }

    // A toggle chip is known by the "pid" property set on the component. A chip without that
    // property yields an empty string and so matches no real id.
    orx::Chip* pageToggle(const juce::String& id)
    {
        for (auto* chip : panel.chips)
            if (chip->getProperties()["pid"].toString() == id && chip->getParentComponent() == panel.page.get())
                return chip;
        return nullptr;
    }

    orx::MenuChip* pageMenuChip(const juce::String& id)
    {
        for (auto* chip : panel.menuChips)
            if (chip->paramId == id && chip->getParentComponent() == panel.page.get())
                return chip;
        return nullptr;
    }

    orx::ChoiceChips* pageChoice(const juce::String& id)
    {
        for (auto* row : panel.choices)
            if (row->paramId == id && row->getParentComponent() == panel.page.get())
                return row;
        return nullptr;
    }

    // Returns a copy, which is built before the lock's destructor runs, so callers can compare it
    // without holding the lock.
    std::vector<int> intervals()
    {
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        return h.proc->chordIntervals;
    }

    // Plays keys through the audio path, one block each, as a keyboard would.
    void play(const std::vector<int>& keys)
    {
        juce::AudioBuffer<float> buffer(2, editor_testing::testBlock);
        for (const int key : keys)
        {
            // A new buffer for each key, so that no earlier key's events are sent again. Note-on
            // at sample 0 and note-off at sample 200 share one block, which needs testBlock to be
            // above 200. Keys therefore never overlap: a chord played this way is a run of single
            // notes, not keys held together.
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, key), 200);
            h.proc->processBlock(buffer, midi);
        }
    }

    float chordOn() { return orx::rawValue(h.proc->apvts, "chordon"); }

    // Must stay declared before panel: members are initialised in declaration order, and panel is
    // bound to what h.panel() returns.
    EditorHarness h;
    orx::Panel& panel = h.panel();
};

// Uses no fixture, because the fixture's SetUp would already have opened the page and the hidden
// start could not be seen.
TEST(AdvancedPageFrame, StartsHiddenAtItsRectangleAndTheAdvancedButtonFlipsIt)
{
    EditorHarness h;
    auto& panel = h.panel();
    ASSERT_NE(panel.page, nullptr);
    EXPECT_EQ(panel.page->getParentComponent(), &panel);
    EXPECT_EQ(panel.page->getBounds(), orx::L::advArea);
    EXPECT_FALSE(panel.page->isVisible());
    EXPECT_FALSE(panel.advBtn.lit);

    h.clickCentre(panel.advBtn);
    EXPECT_TRUE(panel.page->isVisible());
    EXPECT_TRUE(panel.advBtn.lit);

    h.clickCentre(panel.advBtn);
    EXPECT_FALSE(panel.page->isVisible());
    EXPECT_FALSE(panel.advBtn.lit);
}

// Sees which component a press went to.
struct PressWatcher : juce::MouseListener
{
    void mouseDown(const juce::MouseEvent& e) override { pressedOn = e.eventComponent; }
    // Stays null until a press arrives, so a press that never reaches the watched component fails
    // the comparison too.
    juce::Component* pressedOn = nullptr;
};

// Searches for a spot instead of naming one, then presses there, drags 40 pixels up and releases.
// The page must receive the press, and the covered knob's parameter must show neither an event nor
// a new value.
TEST_F(AdvancedPage, AClickOnABareSpotReachesThePageNotAFrontPanelKnobUnderIt)
{
    // A front-panel knob whose slider centre lies under a bare spot of the page.
    orx::Knob* covered = nullptr;
    juce::Point<int> spot;
    for (auto* k : panel.knobs)
    {
        // Knobs that sit on the page itself are passed over; only direct children of the panel can
        // lie beneath it.
        if (k->getParentComponent() != &panel)
            continue;
        const auto inPage = page().getLocalPoint(&k->slider, k->slider.getLocalBounds().getCentre());
        // getComponentAt gives the deepest component at a point, so getting the page back means
        // that none of its children takes the mouse there.
        if (page().getLocalBounds().contains(inPage) && page().getComponentAt(inPage) == &page())
        {
            covered = k;
            spot = inPage;
            break;
        }
    }
    // Fails when a changed layout leaves no knob centre under a bare spot; the test then needs
    // another way to choose its spot, since without one it would prove nothing.
    ASSERT_NE(covered, nullptr);

    PressWatcher watcher;
    // With false the watcher hears only events on the page itself, not those on its children.
    page().addMouseListener(&watcher, false);
    GestureRecorder rec(covered->param);
    const auto before = covered->param->getValue();
    h.down(page(), spot.toFloat());
    h.drag(page(), spot.toFloat() + juce::Point<float>(0.f, -40.f));
    h.up(page(), spot.toFloat() + juce::Point<float>(0.f, -40.f));
    // The watcher is a local while the page lives on in the fixture, so it has to be removed
    // before the test body ends, or the page would keep a dangling pointer.
    page().removeMouseListener(&watcher);

    EXPECT_EQ(watcher.pressedOn, &page());
    EXPECT_TRUE(rec.events.empty()) << rec.kinds();
    EXPECT_EQ(covered->param->getValue(), before);
}

TEST_F(AdvancedPage, KnobsStandAtTheirPlacesWithTheirLabels)
{
    struct Case
    {
        const char* id;
        const char* label;
        juce::Rectangle<int> bounds;
        float size;
    };
    // The columns follow from the section areas with 14 pixels of inset. EFFECTS + runs from 1052
    // to 1408, 356 pixels: five knobs get 71 each (71.2 cut down) and four get 89. ARPEGGIATOR has
    // 532 pixels for three knobs, 177 each. Two knobs are labelled SWING, which is why the lookup
    // goes by id.
    const Case cases[] = {
        { "veltoa", "VEL>VOL", { 28, 50, 122, 72 }, 28.f },       { "bend", "BEND", { 150, 50, 122, 72 }, 28.f },
        { "drift", "DRIFT", { 272, 50, 122, 72 }, 28.f },         { "unidet", "DETUNE", { 394, 50, 122, 72 }, 28.f },
        { "unispread", "WIDTH", { 516, 50, 122, 72 }, 28.f },     { "penv", "P.ENV", { 28, 124, 122, 72 }, 28.f },
        { "penvt", "P.ENV T", { 150, 124, 122, 72 }, 28.f },      { "o2env", "OSC2 ENV", { 272, 124, 122, 72 }, 28.f },
        { "pwmrate", "PWM RATE", { 394, 124, 122, 72 }, 28.f },   { "volume", "VOLUME", { 516, 124, 122, 72 }, 28.f },
        { "lfo2rate", "LFO2 RATE", { 680, 90, 110, 78 }, 34.f },  { "vibrate", "VIB RATE", { 790, 90, 110, 78 }, 34.f },
        { "vibdelay", "VIB DELAY", { 900, 90, 110, 78 }, 34.f },  { "dlyfb", "DLY FDBK", { 1052, 50, 71, 72 }, 28.f },
        { "revsize", "REV SIZE", { 1123, 50, 71, 72 }, 28.f },    { "motrate", "MOTION", { 1194, 50, 71, 72 }, 28.f },
        { "warmth", "WARMTH", { 1265, 50, 71, 72 }, 28.f },       { "air", "AIR", { 1336, 50, 71, 72 }, 28.f },
        { "windtone", "W.TONE", { 1052, 124, 89, 72 }, 28.f },    { "windmove", "W.MOVE", { 1141, 124, 89, 72 }, 28.f },
        { "rvsmix", "REVERSE", { 1230, 124, 89, 72 }, 28.f },     { "rvsfb", "R.FDBK", { 1319, 124, 89, 72 }, 28.f },
        { "arpgate", "GATE", { 560, 338, 177, 78 }, 34.f },       { "arpswing", "SWING", { 737, 338, 177, 78 }, 34.f },
        { "arpaccent", "ACCENT", { 914, 338, 177, 78 }, 34.f },   { "seqlen", "LENGTH", { 28, 508, 72, 74 }, 30.f },
        { "seqswing", "SWING", { 28, 578, 72, 74 }, 30.f },
    };
    // Counting the page's knobs catches one added without a row in the table; the lookups below
    // catch only missing ones.
    int onPage = 0;
    for (auto* k : panel.knobs)
        onPage += k->getParentComponent() == panel.page.get() ? 1 : 0;
    EXPECT_EQ(onPage, static_cast<int>(std::size(cases)));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* k = pageKnob(c.id);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->label, c.label);
        EXPECT_EQ(k->getBounds(), c.bounds);
        EXPECT_EQ(k->size, c.size);
        EXPECT_NE(k->param, nullptr);
        EXPECT_TRUE(k->isVisible());
    }
}

TEST_F(AdvancedPage, ChipsAndMenuChipsStandAtTheirPlacesWithTheirTexts)
{
    struct ToggleCase
    {
        const char* id;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const ToggleCase toggles[] = {
        { "keysync", "KEY SYNC", { 540, 23, 100, 25 } },
        { "pglide", "POLY GLIDE", { 426, 23, 108, 25 } },
        { "arplatch", "LATCH", { 822, 300, 70, 25 } },
    };
    for (const auto& c : toggles)
    {
        SCOPED_TRACE(c.id);
        auto* chip = pageToggle(c.id);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text, c.text);
        EXPECT_EQ(chip->getBounds(), c.bounds);
    }
    // The panel's named members must point at the very chips found in its list, not at second ones
    // with the same look.
    EXPECT_EQ(panel.keysyncChip, pageToggle("keysync"));
    EXPECT_EQ(panel.latchChip, pageToggle("arplatch"));

    struct MenuCase
    {
        const char* id;
        const char* prefix;
        juce::Rectangle<int> bounds;
    };
    const MenuCase menuChips[] = {
        { "lfo2sync", "", { 932, 59, 80, 25 } },          { "windsync", "WIND ", { 1204, 23, 100, 25 } },
        { "rvstime", "REV ", { 1308, 23, 100, 25 } },     { "arprate", "RATE ", { 900, 300, 110, 25 } },
        { "seqrate", "RATE ", { 278, 475, 110, 25 } },
    };
    for (const auto& c : menuChips)
    {
        SCOPED_TRACE(c.id);
        auto* chip = pageMenuChip(c.id);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->prefix, c.prefix);
        // The expected text is built from the parameter's current value, so a changed default does
        // not break this check; only the prefix is fixed by the table.
        EXPECT_EQ(chip->text, c.prefix + h.proc->apvts.getParameter(c.id)->getCurrentValueAsText());
        EXPECT_EQ(chip->getBounds(), c.bounds);
    }

    // These two chips are looked up by their text, not by a parameter id as the toggles and menu
    // chips above are.
    struct ActionCase
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const ActionCase actions[] = { { "LEARN", { 1132, 266, 110, 26 } }, { "CLEAR", { 690, 475, 72, 25 } } };
    for (const auto& c : actions)
    {
        SCOPED_TRACE(c.text);
        auto* chip = pageChip(c.text);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->getBounds(), c.bounds);
    }
    EXPECT_EQ(panel.learnChip, pageChip("LEARN"));
    EXPECT_EQ(panel.learnChip->getTooltip(), "LEARN, toque o acorde (a nota mais grave e a base), LEARN de novo");
}

TEST_F(AdvancedPage, ChoiceRowsShowShortLabelsInOneRowOfEqualWidths)
{
    struct Case
    {
        const char* id;
        juce::StringArray labels;
        int offset;
        juce::Rectangle<int> bounds;
        // The panel's own pointer to the row, read while the table is built; it must equal the row
        // found by id.
        orx::ChoiceChips* member;
    };
    const Case cases[] = {
        { "lfo2wave", { "SIN", "TRI", "SAW", "SQR", "S&H" }, 0, { 680, 58, 246, 27 }, panel.lfo2waveChips },
        { "arpmode",
          { "UP", "DOWN", "UP/DN", "DN/UP", "RANDOM", "PLAYED", "CHORD", "BASS+CHD", "BROKEN" },
          0,
          { 560, 266, 532, 27 },
          panel.arpmodeChips },
        { "arpoct", { "1 OCT", "2 OCT", "3 OCT", "4 OCT" }, 1, { 560, 300, 250, 27 }, panel.arpoctChips },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* row = pageChoice(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, c.member);
        EXPECT_EQ(row->getBounds(), c.bounds);
        EXPECT_EQ(row->offset, c.offset);
        EXPECT_TRUE(row->equalWidths);
        // An assertion, because the loop below pairs chips and labels by index.
        ASSERT_EQ(row->chips.size(), c.labels.size());
        for (int i = 0; i < row->chips.size(); ++i)
        {
            const auto* chip = row->chips[i];
            EXPECT_EQ(chip->text, c.labels[i]);
            EXPECT_EQ(chip->getWidth(), row->chips[0]->getWidth());
            EXPECT_EQ(chip->getY(), 0);
            EXPECT_EQ(chip->getHeight(), 25);
            // With the check after the loop this brackets the last chip: in the 532 pixel row of
            // nine chips its right edge must lie from 524 to 532.
            EXPECT_LE(chip->getRight(), row->getWidth());
        }
        // One row filled across: the last chip ends within one gap's rounding of the right edge.
        EXPECT_GT(row->chips.getLast()->getRight(), row->getWidth() - row->chips.size());
    }
}

TEST_F(AdvancedPage, SectionsAndHintLineReadAsDesignedInUtf8)
{
    struct Case
    {
        const char* utf8Title;
        juce::Rectangle<int> area;
    };
    const Case cases[] = {
        { "VOICE", { 14, 14, 640, 196 } },
        { "LFO 2 \xC2\xB7 VIBRATO", { 666, 14, 360, 196 } },
        { "EFFECTS +", { 1038, 14, 384, 196 } },
        { "MOD MATRIX 1-8", { 14, 222, 520, 232 } },
        { "ARPEGGIATOR", { 546, 222, 560, 232 } },
        { "CHORD MEMORY", { 1118, 222, 304, 232 } },
        { "STEP SEQUENCER 64", { 14, 466, 1408, 196 } },
    };
    const auto sections = orx::Panel::pageSections(page().getWidth());
    // Stops on a count mismatch, since the loop indexes both the sections and the table.
    ASSERT_EQ(sections.size(), std::size(cases));
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ(sections[i].title.toStdString(), cases[i].utf8Title);
        EXPECT_EQ(sections[i].area, cases[i].area);
    }
    // The title is 16 bytes in UTF-8 but 15 characters. Text decoded byte by byte would count 16
    // here.
    EXPECT_EQ(sections[1].title.length(), 15); // the middle dot is one character

    // A hex escape swallows every hex digit that follows it. Here each one is followed by another
    // escape, an r or a space; before a letter from a to f the literal would have to be split.
    EXPECT_EQ(orx::Panel::pageHint().toStdString(),
              "Clique direito numa mem\xC3\xB3ria: guardar / apagar  \xC2\xB7  Duplo clique num knob: valor original"
              "  \xC2\xB7  SHIFT: ajuste fino");
}

TEST_F(AdvancedPage, MatrixRowsShowAllEightSlotsCompact)
{
    ASSERT_EQ(panel.advRows.size(), 8);
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        const auto* row = panel.advRows[k];
        EXPECT_EQ(row->getParentComponent(), &page());
        // Rows are 22 high at a pitch of 24, which leaves 2 pixels between them. The last one, k =
        // 7, starts at 430 and ends at 452, just inside the MOD MATRIX section that ends at 454.
        EXPECT_EQ(row->getBounds(), juce::Rectangle<int>(28, 262 + 24 * k, 492, 22));
        EXPECT_TRUE(row->compact);
        EXPECT_TRUE(row->isVisible());
        // Slot ids count from 1 while rows count from 0, so the last row reads "m8src".
        EXPECT_EQ(row->srcId, "m" + juce::String(k + 1) + "src");
    }
}

TEST_F(AdvancedPage, PresetChipsSetTheirChordAndSwitchChordMemoryOnWithoutAGesture)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
        std::vector<int> intervals;
    };
    // The order is part of the check, as chips and cases are paired by index. Other tests here
    // rely on it as well: they click index 3 for MIN and index 5 for MAJ7.
    const Case cases[] = {
        { "OCT", { 1132, 302, 64, 26 }, { 0, 12 } },         { "5TH", { 1202, 302, 64, 26 }, { 0, 7, 12 } },
        { "MAJ", { 1272, 302, 64, 26 }, { 0, 4, 7 } },       { "MIN", { 1342, 302, 64, 26 }, { 0, 3, 7 } },
        { "SUS4", { 1132, 333, 64, 26 }, { 0, 5, 7 } },      { "MAJ7", { 1202, 333, 64, 26 }, { 0, 4, 7, 11 } },
        { "MIN7", { 1272, 333, 64, 26 }, { 0, 3, 7, 10 } },  { "MIN9", { 1342, 333, 64, 26 }, { 0, 3, 7, 10, 14 } },
    };
    ASSERT_EQ(panel.chordChips.size(), static_cast<int>(std::size(cases)));
    auto* chordon = h.proc->apvts.getParameter("chordon");
    for (int k = 0; k < panel.chordChips.size(); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        auto* chip = panel.chordChips[k];
        EXPECT_EQ(chip->text, c.name);
        EXPECT_EQ(chip->getBounds(), c.bounds);
        EXPECT_EQ(chip->fontSize, 15.f);

        // Switched off before the recorder is attached, so that this write is not recorded and the
        // click has something to switch on, whatever the preceding case left.
        h.proc->setValue("chordon", 0.f);
        GestureRecorder rec(chordon);
        h.clickCentre(*chip);
        h.tick();
        EXPECT_EQ(intervals(), c.intervals);
        EXPECT_EQ(chordOn(), 1.f);
        // A lone value change is expected, so the click writes the parameter once, with no gesture
        // events around it.
        EXPECT_EQ(rec.kinds(), "v");
        EXPECT_FALSE(chip->lit);
    }
}

TEST_F(AdvancedPage, ChordLearnTakesThePlayedKeysAsIntervalsAboveTheLowest)
{
    const float chordOnBefore = chordOn();
    GestureRecorder rec(h.proc->apvts.getParameter("chordon"));

    h.clickCentre(*panel.learnChip);
    EXPECT_TRUE(h.proc->chordCapture.load());
    // The lowest key, 48, comes neither first nor last, and 52 comes twice. Sorted and without the
    // repeat the keys are 48, 52, 55, 60, which gives 0, 4, 7, 12 above the lowest.
    play({ 52, 48, 55, 60, 52 });
    h.clickCentre(*panel.learnChip);

    EXPECT_FALSE(h.proc->chordCapture.load());
    EXPECT_EQ(intervals(), (std::vector<int> { 0, 4, 7, 12 }));
    // LEARN never switches chord memory.
    EXPECT_TRUE(rec.events.empty()) << rec.kinds();
    EXPECT_EQ(chordOn(), chordOnBefore);
}

// There is no tick between a click and its checks, so the chip and the label have to change within
// the click itself.
TEST_F(AdvancedPage, ChordLearnShowsTheCaptureAndTheChordAtOnce)
{
    h.clickCentre(*panel.learnChip);
    EXPECT_EQ(panel.learnChip->text, "TOQUE...");
    EXPECT_TRUE(panel.learnChip->lit);

    play({ 52, 48, 55, 60, 52 });
    h.clickCentre(*panel.learnChip);
    EXPECT_EQ(panel.learnChip->text, "LEARN");
    EXPECT_FALSE(panel.learnChip->lit);
    // The lowest key names the chord, then the notes follow in rising order. Key 60 lies an octave
    // above 48 and is written with an apostrophe.
    EXPECT_EQ(panel.chordLabel->getText(), "C = C  E  G  C'");
}

TEST_F(AdvancedPage, ChordLearnKeepsTheChordWithoutKeysAndTakesOnlySixteenNoteOns)
{
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        std::vector<int> chord;
    };
    // The limit counts note-ons, not different keys: sixteen presses of 60 use it up, so the 64
    // that follows is ignored and only interval 0 remains.
    std::vector<int> sixteenTimesThenAnother(16, 60);
    sixteenTimesThenAnother.push_back(64);
    // Keys 40 to 56. The first sixteen, 40 to 55, give intervals 0 to 15, and 56 comes too late.
    std::vector<int> seventeenKeys, sixteenIntervals;
    for (int k = 0; k < 17; ++k)
        seventeenKeys.push_back(40 + k);
    for (int k = 0; k < 16; ++k)
        sixteenIntervals.push_back(k);
    const Case cases[] = {
        { "no key", {}, { 0, 3, 7 } }, // the MIN preset chosen before
        { "one key sixteen times", sixteenTimesThenAnother, { 0 } },
        { "seventeen keys", seventeenKeys, sixteenIntervals },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        h.clickCentre(*panel.chordChips[3]); // MIN
        // Has to follow the preset click, which switches chord memory on. Starting from 0 lets the
        // check below show that learning leaves it alone.
        h.proc->setValue("chordon", 0.f);
        h.clickCentre(*panel.learnChip);
        play(c.keys);
        h.clickCentre(*panel.learnChip);
        EXPECT_EQ(intervals(), c.chord);
        EXPECT_FALSE(h.proc->chordCapture.load());
        EXPECT_EQ(chordOn(), 0.f);
        EXPECT_EQ(panel.learnChip->text, "LEARN");
    }
}

TEST_F(AdvancedPage, ClearResetsAll64StepsAndNothingElse)
{
    {
        // The lock is released at the end of this block, before the clicks. A juce::SpinLock
        // cannot be taken twice by one thread, so a click handler that needs it would hang.
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        // Velocity 0.3 and gate 1.2 differ from the cleared values in every step, so no step can
        // pass untouched, not even those whose pitch is already 0, such as step 5 (5 % 12 - 5).
        for (int i = 0; i < orx::OrnivaProcessor::numSteps; ++i)
            h.proc->steps[static_cast<size_t>(i)] = { i % 12 - 5, 0.3f, 1.2f, i % 3 == 0, i % 5 == 0 };
    }
    h.clickCentre(*panel.chordChips[5]); // MAJ7
    h.proc->setValue("seqlen", 8.f);
    h.proc->setValue("seqswing", 0.4f);
    h.proc->setValue("seqrate", 3.f);
    // Read back after the writes instead of reusing the numbers above, so the comparison holds
    // even if a parameter rounds what it is given.
    const float len = orx::rawValue(h.proc->apvts, "seqlen");
    const float swing = orx::rawValue(h.proc->apvts, "seqswing");
    const float rate = orx::rawValue(h.proc->apvts, "seqrate");

    h.clickCentre(*pageChip("CLEAR"));

    {
        // This block must close before intervals() is called below, because that takes the same
        // lock on the same thread.
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        for (const auto& step : h.proc->steps)
        {
            EXPECT_EQ(step.semis, 0);
            EXPECT_EQ(step.vel, 0.85f);
            EXPECT_EQ(step.gate, 0.6f);
            EXPECT_FALSE(step.rest);
            EXPECT_FALSE(step.tie);
        }
    }
    EXPECT_EQ(orx::rawValue(h.proc->apvts, "seqlen"), len);
    EXPECT_EQ(orx::rawValue(h.proc->apvts, "seqswing"), swing);
    EXPECT_EQ(orx::rawValue(h.proc->apvts, "seqrate"), rate);
    EXPECT_EQ(intervals(), (std::vector<int> { 0, 4, 7, 11 }));
}

TEST_F(AdvancedPage, StepPageChipsTurnTheGridsPageAndLightOneChip)
{
    ASSERT_NE(panel.stepGrid, nullptr);
    // Two members lead to one object: stepGrid owns the grid and grid is a plain pointer that must
    // agree with it.
    EXPECT_EQ(panel.grid, panel.stepGrid.get());
    EXPECT_EQ(panel.stepGrid->getParentComponent(), &page());
    EXPECT_EQ(panel.stepGrid->getBounds(), juce::Rectangle<int>(108, 506, 1300, 144));
    EXPECT_EQ(panel.stepGrid->page, 0);

    const char* texts[] = { "1-16", "17-32", "33-48", "49-64" };
    ASSERT_EQ(panel.stepPageChips.size(), 4);
    for (int m = 0; m < 4; ++m)
    {
        const auto* chip = panel.stepPageChips[m];
        EXPECT_EQ(chip->text, texts[m]);
        // Chips 68 wide at a pitch of 72. The last one ends at 682, short of the CLEAR chip at
        // 690.
        EXPECT_EQ(chip->getBounds(), juce::Rectangle<int>(398 + 72 * m, 475, 68, 25));
        EXPECT_EQ(chip->lit, m == 0);
    }

    // The result is dropped so that repaints from before the click do not count in the areas
    // collected after it.
    h.repaints();
    h.clickCentre(*panel.stepPageChips[2]);
    const auto areas = h.repaints();

    EXPECT_EQ(panel.stepGrid->page, 2);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(panel.stepPageChips[m]->lit, m == 2) << m;
    // Going from the first page to the third changes the lighting of chips 0 and 2 only. The other
    // two must not repaint, which catches a handler that redraws the whole row.
    EXPECT_FALSE(h.repaintsOf(*panel.stepPageChips[0], areas).isEmpty());
    EXPECT_TRUE(h.repaintsOf(*panel.stepPageChips[1], areas).isEmpty());
    EXPECT_TRUE(h.repaintsOf(*panel.stepPageChips[3], areas).isEmpty());
    EXPECT_FALSE(h.repaintsOf(*panel.stepGrid, areas).isEmpty());
}

TEST_F(AdvancedPage, ChordLabelIsADisplayStrip)
{
    ASSERT_NE(panel.chordLabel, nullptr);
    const auto& label = *panel.chordLabel;
    EXPECT_EQ(label.getParentComponent(), &page());
    // Fills the CHORD MEMORY section between its 14 pixel insets: 1118 + 14 = 1132, and 304 - 28 =
    // 276 wide.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(1132, 372, 276, 36));
    EXPECT_EQ(label.getName(), "");
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(label.findColour(juce::Label::textColourId), orx::col::trace);
    EXPECT_EQ(label.findColour(juce::Label::backgroundColourId), orx::col::display);
    EXPECT_EQ(label.getFont().getHeight(), 17.f);
}

// Makes no comparison of its own: it hands the harness the whole panel with the page open, then
// the page alone at twice the scale.
TEST_F(AdvancedPage, Snapshot)
{
    h.tick();
    EditorHarness::snapshot(panel, "advanced-page");
    EditorHarness::snapshot(page(), "advanced-page-2x", 2.f);
}

} // namespace
