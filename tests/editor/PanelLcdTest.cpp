/*
 * Tests the panel's LCD by running updates and reading the status line, name, badge and highlight
 * they leave. Several sources compete for the status line: a pending learn covers a learned
 * message, which covers a failure message, which covers a held knob's value. That value in turn
 * covers the save prompt, and the line naming the sound's origin shows when nothing else does.
 * Times are counted in updates, not milliseconds, so the tests step through them one by one.
 * Learning also needs the processor: a block carries the MIDI event in, timerCallback commits it,
 * and the next updateLcd reports it.
 */
#include "EditorHarness.h"
#include "PanelTestParts.h"

#include "editor/UiText.h"
#include "editor/ValueText.h"
#include "factory/FactoryBank.h"
#include "processor/ParamTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using editor_testing::EditorHarness;

class PanelLcdTest : public ::testing::Test
{
protected:
    // Runs n updates and expects each to leave this status line.
    void expectStatusFor(int n, const juce::String& status, bool highlight = true)
    {
        // Each pass uses up one update of a running countdown, so the counts of successive calls
        // add up. A failed ASSERT leaves only this helper; the calling test goes on.
        for (int i = 1; i <= n; ++i)
        {
            panel.updateLcd();
            ASSERT_EQ(panel.lcd.status, status) << "update " << i;
            ASSERT_EQ(panel.lcd.highlight, highlight) << "update " << i;
        }
    }

    // Holds while the processor keeps its opening sound, factory index 0, shown as 001. The
    // category and the bank size are read live.
    juce::String defaultLine() const
    {
        return proc.soundCategory + orx::utf8(" · FACTORY · 001 / ") + juce::String(orx::factoryBank().size());
    }

    static int cutoffCode() { return 1000 + orx::paramIndex("cutoff"); }

    // h comes first because panel and proc are references into it.
    EditorHarness h;
    orx::Panel& panel = h.panel();
    orx::OrnivaProcessor& proc = *h.proc;
};

TEST_F(PanelLcdTest, DefaultLineNamesWhereTheSoundCameFrom)
{
    panel.updateLcd();
    EXPECT_EQ(panel.lcd.status, orx::utf8("BASS · FACTORY · 001 / 684"));
    EXPECT_EQ(panel.lcd.name, proc.soundName);
    EXPECT_FALSE(panel.lcd.highlight);

    struct Case
    {
        int factory;
        int memory;
        const char* category;
        const char* status;
    };
    // Indices count from 0 and show from 1: factory 41 reads 042, padded to three digits, and
    // memory 2 reads M3. With both at -1 the line is the category followed by USER.
    const Case cases[] = {
        { 41, -1, "LEAD", "LEAD · FACTORY · 042 / 684" },
        { 683, -1, "ATMOS", "ATMOS · FACTORY · 684 / 684" },
        { 7, 2, "PAD", "MEMORY M3 · PAD" }, // a recalled memory wins over a factory number
        { -1, 15, "KEYS", "MEMORY M16 · KEYS" },
        { -1, -1, "USER", "USER · USER" },
        { -1, -1, "BRASS", "BRASS · USER" },
    };
    for (const auto& c : cases)
    {
        proc.currentFactory = c.factory;
        proc.currentMemory = c.memory;
        proc.soundCategory = c.category;
        panel.updateLcd();
        EXPECT_EQ(panel.lcd.status, orx::utf8(c.status));
    }
}

TEST_F(PanelLcdTest, BadgeShowsTheSequencerBeforeTheArpeggiatorBeforeMono)
{
    struct Case
    {
        float seqon, arpon, mono;
        const char* badge;
    };
    // The first of sequencer, arpeggiator and mono that is on decides the badge, and POLY remains
    // when none is.
    const Case cases[] = {
        { 1, 1, 1, "SEQ" }, { 0, 1, 1, "ARP" }, { 0, 0, 1, "MONO" }, { 0, 0, 0, "POLY" }, { 1, 0, 0, "SEQ" },
    };
    for (const auto& c : cases)
    {
        proc.setValue("seqon", c.seqon);
        proc.setValue("arpon", c.arpon);
        proc.setValue("mono", c.mono);
        panel.updateLcd();
        EXPECT_EQ(panel.lcd.badge, c.badge);
    }
}

TEST_F(PanelLcdTest, HeldKnobShowsItsValueWhileHeldAndTwentyNineUpdatesAfterRelease)
{
    // Armed first, so a lower line stands ready beneath the knob's value and must come back when
    // that runs out.
    proc.saveArmed = true;
    panel.updateLcd();
    const juce::String savePrompt = "SAVE: TOQUE NUMA MEMORIA (M1-M16)";
    EXPECT_EQ(panel.lcd.status, savePrompt);
    EXPECT_FALSE(panel.lcd.highlight);

    proc.setValue("cutoff", 1200.f);
    auto* knob = panel_parts::knobOf(panel, "cutoff");
    ASSERT_NE(knob, nullptr);
    const auto centre = knob->slider.getLocalBounds().toFloat().getCentre();
    // A press without movement: the value stays at 1200 and holding alone keeps the line up.
    h.down(knob->slider, centre);
    ASSERT_TRUE(knob->slider.isMouseButtonDown());
    // Held still for longer than the countdown: the value stays.
    for (int i = 0; i < 45; ++i)
    {
        h.tick();
        ASSERT_EQ(panel.lcd.status, "CUTOFF   1.20 kHz") << "tick " << i;
        ASSERT_TRUE(panel.lcd.highlight);
    }
    h.up(knob->slider, centre);

    // The last update with the button down already counts as the first of 30, so 29 are left after
    // the release.
    expectStatusFor(29, "CUTOFF   1.20 kHz");
    panel.updateLcd();
    EXPECT_EQ(panel.lcd.status, savePrompt);
    EXPECT_FALSE(panel.lcd.highlight);
}

TEST_F(PanelLcdTest, MappedControllerShowsItsParameterForThirtyUpdates)
{
    // Binds controller 74 on channel 1 to the cutoff. Its top value, 127, then drives the
    // parameter to the end of its range, 20 kHz, without touching the knob.
    proc.ccMap[74].store(static_cast<int16_t>(cutoffCode()));
    panel_parts::playBlock(proc, juce::MidiMessage::controllerEvent(1, 74, 127));
    const auto line = "CUTOFF   " + orx::fmtValue("cutoff", proc.apvts.getParameter("cutoff"));
    EXPECT_TRUE(line.endsWith("20.00 kHz")) << line;

    expectStatusFor(30, line);
    panel.updateLcd();
    EXPECT_EQ(panel.lcd.status, defaultLine());

    // A row beyond the table shows nothing and the lower line stays.
    proc.lastCcParam = orx::numParams;
    expectStatusFor(3, defaultLine(), false);
}

TEST_F(PanelLcdTest, LearnPromptsNameTheirTargets)
{
    struct Case
    {
        int code;
        const char* status;
    };
    // The code picks the prompt: from 1000 on it is a parameter row, 0 to 15 a memory (4 is M5),
    // 100 the next sound and 101 the previous one. Parameters ask for a knob, the other targets
    // for a pad or button.
    const Case cases[] = {
        { cutoffCode(), "APRENDER CUTOFF: gire o knob do controlador" },
        { 1000 + orx::paramIndex("envamt"), "APRENDER FILTER ENV AMOUNT: gire o knob do controlador" },
        { 4, "APRENDER M5: toque o pad / botão" },
        { 100, "APRENDER PRÓXIMO TIMBRE: toque o pad / botão" },
        { 101, "APRENDER TIMBRE ANTERIOR: toque o pad / botão" },
    };
    for (const auto& c : cases)
    {
        proc.startLearn(c.code);
        expectStatusFor(2, orx::utf8(c.status));
    }
    proc.cancelLearn();
    expectStatusFor(1, defaultLine(), false);

    // One past the table, one past the sixteenth memory, and the value that means no target: all
    // three give an empty name.
    EXPECT_EQ(panel.targetName(1000 + orx::numParams), "");
    EXPECT_EQ(panel.targetName(16), "");
    EXPECT_EQ(panel.targetName(-1), "");
}

TEST_F(PanelLcdTest, LearnedControllerShowsSixtyUpdatesAndRepaintsTheMemories)
{
    proc.startLearn(cutoffCode());
    panel_parts::playBlock(proc, juce::MidiMessage::controllerEvent(1, 74, 64));
    proc.timerCallback(); // commits the learn

    // Reading the repaints also empties their record, so this call discards the earlier ones. The
    // next result is kept in areas, because it has to serve every button.
    h.repaints();
    panel.updateLcd();
    const auto areas = h.repaints();
    for (auto& button : panel.memButtons)
        EXPECT_FALSE(h.repaintsOf(*button, areas).isEmpty());
    EXPECT_EQ(panel.lcd.status, "APRENDIDO: CUTOFF  =  CC 74 ch1");
    // The update above was the first of the 60.
    expectStatusFor(59, "APRENDIDO: CUTOFF  =  CC 74 ch1");
    panel.updateLcd();
    EXPECT_EQ(panel.lcd.status, defaultLine());
}

// A failure message covers a held knob's value, and waits its turn under a learned message.
TEST_F(PanelLcdTest, AFailureMessageStandsSixtyUpdatesOnceItIsOnTheLine)
{
    proc.startLearn(cutoffCode());
    panel_parts::playBlock(proc, juce::MidiMessage::controllerEvent(1, 74, 64));
    proc.timerCallback(); // commits the learn
    panel.showMessage("ERRO AO SALVAR O SOM");
    proc.lastCcParam = orx::paramIndex("res"); // a controller moves, below both

    // The failure's own 60 updates do not run while the learned message covers it. The moved
    // controller has only 30, so after these 120 its value has no turn left.
    expectStatusFor(60, "APRENDIDO: CUTOFF  =  CC 74 ch1");
    expectStatusFor(60, "ERRO AO SALVAR O SOM");
    expectStatusFor(1, defaultLine(), false);
}

// A standing message outlasts its 60 updates until a press on the panel starts them, and goes at
// once when its own text is withdrawn. Each stands on its own: the newest shows, one withdrawn
// uncovers the one beneath, a press lets them all run their time in turn, newest first, and a
// plain message shows over them for its time.
TEST_F(PanelLcdTest, AStandingMessageStandsUntilAPressOnThePanelOrItsWithdrawal)
{
    const juce::String sound = "ERRO AO SALVAR O SOM";
    const auto settings = orx::utf8("AJUSTES NÃO GRAVADOS: No space left on device");
    const auto bank = orx::utf8("ERRO AO EXPORTAR AS MEMÓRIAS");
    const juce::String plain = "ACORDE VAZIO";
    // Both makers copy the text into the action they return, since it runs later, from the step
    // list.
    const auto stand = [this](const juce::String& text) { return [this, text] { panel.showStandingMessage(text); }; };
    const auto withdraw = [this](const juce::String& text) { return [this, text] { panel.withdrawMessage(text); }; };
    // A click near the panel's top left corner counts as a press on the panel.
    const std::function<void()> press = [this] { h.click(panel, { 2.f, 2.f }); };
    const std::function<void()> nothing = [] {};

    // Each step acts, then the line shows this for so many updates (empty: the sound's own line).
    struct Step
    {
        std::function<void()> act;
        juce::String shows;
        int updates;
    };
    // Counts of 100 exceed the 60 updates of a timed message, so they show that a message is
    // standing. When the same failure comes again, sound, settings, sound leaves two entries:
    // after the press sound takes 60 updates, settings 60, and then the default line returns. A
    // second copy of sound would hold that line off for 60 more.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        { "nothing", { { stand(sound), sound, 100 }, { nothing, sound, 100 } } },
        { "another text withdrawn", { { stand(sound), sound, 100 }, { withdraw(bank), sound, 100 } } },
        { "a press on the panel", { { stand(sound), sound, 100 }, { press, sound, 60 }, { nothing, {}, 1 } } },
        { "its text withdrawn", { { stand(sound), sound, 100 }, { withdraw(sound), {}, 1 } } },
        { "a failed save, then a settings write that fails and one that goes through",
          { { stand(sound), sound, 1 },
            { stand(settings), settings, 100 },
            { withdraw(settings), sound, 100 },
            { press, sound, 60 },
            { nothing, {}, 1 } } },
        { "two standing, a press lets both go in turn",
          { { stand(sound), sound, 1 }, { stand(settings), settings, 100 }, { press, settings, 60 },
            { nothing, sound, 60 }, { nothing, {}, 1 } } },
        { "a text that is not there withdrawn takes nothing else",
          { { stand(sound), sound, 1 }, { stand(settings), settings, 1 }, { withdraw(bank), settings, 100 },
            { press, settings, 60 }, { nothing, sound, 60 }, { nothing, {}, 1 } } },
        { "the same failure again stands once, on top",
          { { stand(sound), sound, 1 }, { stand(settings), settings, 1 }, { stand(sound), sound, 100 },
            { press, sound, 60 }, { nothing, settings, 60 }, { nothing, {}, 1 } } },
        { "a plain message over them shows its time",
          { { stand(sound), sound, 1 }, { [&] { panel.showMessage(plain); }, plain, 60 }, { nothing, sound, 100 },
            { withdraw(plain), sound, 100 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one panel and some end with a message still standing, so the texts are
        // withdrawn before the next case begins.
        for (const auto* text : { &sound, &settings, &bank, &plain })
            panel.withdrawMessage(*text);
        // Steps build on each other: what stands after one is the starting point of the next.
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const auto& step = c.steps[i];
            step.act();
            if (step.shows.isEmpty())
                expectStatusFor(step.updates, defaultLine(), false);
            else
                expectStatusFor(step.updates, step.shows);
        }
    }
}

TEST_F(PanelLcdTest, PadSequenceLearnsM1ToM16InTurn)
{
    // padSeq holds the slot being taught, or -1 when no sequence runs. Setting it starts no learn,
    // so the one for slot 0 is started beside it.
    panel.padSeq = 0;
    proc.startLearn(0);
    for (int slot = 0; slot < 16; ++slot)
    {
        SCOPED_TRACE(slot);
        panel_parts::playBlock(proc, juce::MidiMessage::noteOn(10, 36 + slot, 1.f));
        proc.timerCallback();
        // Channel 10 is index 9, so slot 0 lands at 9 * 128 + 36 = 1188.
        ASSERT_EQ(proc.noteMap[9 * 128 + 36 + slot].load(), slot);

        // A note caught after the commit, before the panel moved on, must not teach the next slot.
        proc.learnEvent = 1 * 65536 + 9 * 256 + 100;
        // Kind 1 is a note, so 65536 + 9 * 256 + 100 stands for note 100 on channel 10.
        panel.updateLcd();
        if (slot < 15)
        {
            EXPECT_EQ(panel.padSeq, slot + 1);
            EXPECT_EQ(proc.learnTarget.load(), slot + 1);
            EXPECT_EQ(proc.learnEvent.load(), -1);
            // The new prompt covers the learned message from the same update on.
            EXPECT_EQ(panel.lcd.status, orx::utf8("APRENDER M") + juce::String(slot + 2) + orx::utf8(": toque o pad / botão"));
            // With the stray note cleared, this tick finds nothing to commit and the next slot
            // stays open for its own pad.
            proc.timerCallback();
            EXPECT_EQ(proc.lastLearnTarget.load(), -1);
        }
    }
    // M16 ends it: no seventeenth learn.
    EXPECT_EQ(panel.padSeq, -1);
    EXPECT_EQ(proc.learnTarget.load(), -1);
    // The last note is 36 + 15 = 51, which is D#3 when 60 is C4.
    EXPECT_EQ(panel.lcd.status, "APRENDIDO: M16  =  PAD D#3 ch10");
}

TEST_F(PanelLcdTest, LearningAnotherTargetEndsThePadSequence)
{
    // Puts the sequence at M4 while code 100 is being learned. A commit for a target other than
    // the expected slot ends the sequence instead of moving it on to M5.
    panel.padSeq = 3;
    proc.startLearn(100);
    panel_parts::playBlock(proc, juce::MidiMessage::noteOn(1, 60, 1.f));
    proc.timerCallback();
    panel.updateLcd();
    EXPECT_EQ(panel.padSeq, -1);
    EXPECT_EQ(proc.learnTarget.load(), -1);
    EXPECT_EQ(panel.lcd.status, orx::utf8("APRENDIDO: PRÓXIMO TIMBRE  =  PAD C4 ch1"));
}

TEST_F(PanelLcdTest, RepaintsOnlyWhenOneOfItsValuesChanged)
{
    panel.updateLcd();
    // The first update may have changed the display, so its repaints are thrown away before the
    // quiet update is measured.
    h.repaints();
    panel.updateLcd();
    EXPECT_TRUE(h.repaints().isEmpty());

    proc.soundName = "Another";
    panel.updateLcd();
    EXPECT_FALSE(h.repaintsOf(panel.lcd, h.repaints()).isEmpty());
    panel.updateLcd();
    EXPECT_TRUE(h.repaints().isEmpty());

    // The parameter is flipped from what the badge shows, so the test does not depend on the
    // opening sound's mono setting.
    const bool mono = panel.lcd.badge == "MONO";
    proc.setValue("mono", mono ? 0.f : 1.f);
    panel.updateLcd();
    EXPECT_EQ(panel.lcd.badge, mono ? "POLY" : "MONO");
    EXPECT_FALSE(h.repaintsOf(panel.lcd, h.repaints()).isEmpty());
}

} // namespace
