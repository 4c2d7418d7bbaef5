/*
 * Drives the controller map, which binds MIDI notes, controllers and program changes to memories,
 * sound steps and parameters, first on its own and then inside a prepared processor. A learn runs
 * through shared atomic mailboxes: a target is armed, the intake catches an event's code, and a
 * later commit on the timer tick moves both into one of three tables. Once mapped, an event is
 * swallowed and leaves a request in a mailbox or moves a parameter. The rest checks the XML file
 * that processors share: its exact text, merging between two instances, failed writes and
 * unreadable contents. As that file is real and common to all tests, the fixtures delete it before
 * and after each one.
 */
#include "ProcessorHarness.h"
#include "support/RunsWithin.h"
#include "support/AllocationCounter.h"

#include "processor/ControllerMap.h"
#include "processor/ParamTable.h"
#include "standalone/InChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

namespace
{
using namespace processor_testing;
using orx::ControllerMap;

int row(const char* id) { return orx::paramIndex(id); }
// Target codes share one number space: 0 to 15 are the memories, 100 and 101 step to the next and
// the previous sound, and 1000 plus a table row is a parameter, so row 10 is code 1010.
int paramCode(const char* id) { return 1000 + row(id); }
// Flat table index with the channel counted from 0, so controller 74 on MIDI channel 2 is at(1,
// 74) = 202. Nothing is checked here: at(0, 200) would quietly be at(1, 72).
size_t at(int channel, int number) { return static_cast<size_t>(channel * 128 + number); }

// The controller file is shared by every processor the test program makes: each test starts and
// ends without one, so that no mapping leaks into another test.
void removeControllerFiles()
{
    // The pattern also takes the copies set aside under names such as Controlador.xml.unreadable.
    // It matches plain files directly in the folder and nothing deeper, so a test that makes a
    // folder has to remove it itself.
    const auto folder = orx::OrnivaProcessor::controllerFile().getParentDirectory();
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "Controlador*"))
        file.deleteFile();
}

// A controller map with its own mailboxes and no parameters bound.
struct MapUnderTest
{
    // The mailboxes are declared before the map because it is constructed from them and works on
    // these very atomics: what the intake posts is read back here. Moving them below the map would
    // hand it members that are not yet constructed. The value -1 means empty, except in
    // pendingStep, where 0 does.
    std::atomic<int> learnTarget { -1 }, learnEvent { -1 }, lastLearnTarget { -1 }, lastCcParam { -1 };
    std::atomic<int> pendingSlot { -1 }, pendingStep { 0 };
    std::atomic<juce::uint32> learnStartMs { 0 };
    ControllerMap map { { learnTarget, learnEvent, learnStartMs, lastLearnTarget, lastCcParam, pendingSlot,
                          pendingStep } };

    // True means the map swallowed the event and the synthesiser must not get it; false means it
    // passes on.
    bool feed(const juce::MidiMessage& m) { return map.intake(m.getRawData(), m.getRawDataSize()); }

    // Arms a learn without a processor. The old event is emptied before the target is set, or the
    // next commit would bind an event caught for the previous target to this one. The default time
    // of 0 goes with commitLearn(0), which then sees no time elapsed.
    void startLearn(int code, juce::uint32 nowMs = 0)
    {
        learnEvent = -1;
        learnTarget = code;
        learnStartMs = nowMs;
    }

    // Counts the bound entries over all three tables. The test is for 0 and above because 0 is a
    // real code, the first memory, while -1 marks a free entry. Tests use the total to show that
    // nothing was bound besides what they check one by one.
    int mappedCount() const
    {
        int n = 0;
        for (const auto* table : { &map.noteMap, &map.ccMap, &map.pcMap })
            for (const auto& entry : *table)
                n += entry.load() >= 0 ? 1 : 0;
        return n;
    }
};

// Inheriting the mailboxes and the map lets the test bodies name them directly. Googletest runs
// TearDown after a failed assertion too, so a failing test leaves no mapping behind for the next.
struct BareMap : ::testing::Test, MapUnderTest
{
    void SetUp() override { removeControllerFiles(); }
    void TearDown() override { removeControllerFiles(); }
};

// Removes the controller files when made and when gone.
struct NoControllerFile
{
    NoControllerFile() { removeControllerFiles(); }
    ~NoControllerFile() { removeControllerFiles(); }
};

// A prepared processor that started without a controller file.
struct ProcessorMap : ::testing::Test
{

    void startLearn(int code) { h.proc->startLearn(code); }

    // Hands the bytes straight to the map, without rendering a block, so that a test can read the
    // verdict on one event.
    bool feed(const juce::MidiMessage& m) { return h.proc->controllerMap.intake(m.getRawData(), m.getRawDataSize()); }

    NoControllerFile noFile; // before the processor, which reads the file when it is made
    // Being declared last, the harness is destroyed first, and the controller files are removed
    // once its processor is gone.
    Harness h;
};

// These helpers count channels from 1, as JUCE does, while at() counts them from 0: noteOn(10, 36)
// is looked up at at(9, 36).
juce::MidiMessage noteOn(int ch, int note, int vel = 100) { return juce::MidiMessage::noteOn(ch, note, juce::uint8(vel)); }
juce::MidiMessage noteOff(int ch, int note) { return juce::MidiMessage::noteOff(ch, note, juce::uint8(64)); }
juce::MidiMessage cc(int ch, int number, int value) { return juce::MidiMessage::controllerEvent(ch, number, value); }
juce::MidiMessage pc(int ch, int program) { return juce::MidiMessage::programChange(ch, program); }

// ---- learning ------------------------------------------------------------------------------------

TEST_F(BareMap, CatchesOrPassesEachEventWhileALearnIsPending)
{
    struct Case
    {
        const char* what;
        int target;
        juce::MidiMessage event;
        int caught; // learnEvent afterwards, -1 nothing
        bool swallowed;
    };
    // A caught event is coded as its kind times 0x10000 (1 note, 2 controller, 3 program) plus the
    // channel from 0 times 256 plus the number: program 127 on channel 16 gives 0x30f7f. Releases
    // are swallowed but not caught, and so is a controller at 0 when the target is an action; for
    // a parameter, 0 is as good as any value. Bank select, sustain, the channel mode messages,
    // pitch bend and channel pressure pass through even during a learn, so they can't be bound by
    // accident.
    const Case cases[] = {
        { "note-on", 5, noteOn(3, 61), 0x10000 + 2 * 256 + 61, true },
        { "note-off", 5, noteOff(3, 61), -1, true },
        { "note-on at velocity 0", 5, noteOn(3, 61, 0), -1, true },
        { "program change", 100, pc(16, 127), 0x30000 + 15 * 256 + 127, true },
        { "controller pressed", 5, cc(1, 20, 127), 0x20000 + 20, true },
        { "controller at 0 for an action", 101, cc(1, 20, 0), -1, true },
        { "controller at 0 for a parameter", 1010, cc(2, 20, 0), 0x20000 + 256 + 20, true },
        { "bank select", 1010, cc(1, 0, 5), -1, false },
        { "bank select fine", 1010, cc(1, 32, 5), -1, false },
        { "sustain", 1010, cc(1, 64, 127), -1, false },
        { "all sound off", 5, cc(1, 120, 0), -1, false },
        { "reset all controllers", 5, cc(1, 121, 0), -1, false },
        { "all notes off", 5, cc(1, 123, 0), -1, false },
        { "pitch bend", 5, juce::MidiMessage::pitchWheel(1, 9000), -1, false },
        { "channel pressure", 5, juce::MidiMessage::channelPressureChange(1, 90), -1, false },
    };
    for (const auto& c : cases)
    {
        // Re-arming empties learnEvent, which no commit does in this loop; otherwise a code caught
        // by one case would still stand in the next.
        startLearn(c.target);
        EXPECT_EQ(feed(c.event), c.swallowed) << c.what;
        EXPECT_EQ(learnEvent.load(), c.caught) << c.what;
    }
}

TEST_F(BareMap, TheLastEventBeforeTheTickIsLearnt)
{
    startLearn(7);
    feed(noteOn(1, 60));
    // The mailbox holds a single event, so this controller overwrites the note caught just before
    // it. The commit therefore binds controller 74 alone, reports the target through
    // lastLearnTarget and empties both learn mailboxes.
    feed(cc(1, 74, 10));
    map.commitLearn(0);
    EXPECT_EQ(map.noteMap[at(0, 60)].load(), -1);
    EXPECT_EQ(map.ccMap[at(0, 74)].load(), 7);
    EXPECT_EQ(lastLearnTarget.load(), 7);
    EXPECT_EQ(learnTarget.load(), -1);
    EXPECT_EQ(learnEvent.load(), -1);
}

TEST_F(BareMap, ACommitMovesTheTargetAndReplacesTheSourcesOldTarget)
{
    struct Case
    {
        const char* what;
        int firstTarget;
        juce::MidiMessage firstSource;
        int secondTarget;
        juce::MidiMessage secondSource;
        size_t firstIndex;    // in ccMap
        int firstIndexAfter;  // what the first source holds afterwards
    };
    // A target has one learnt source and a source has one target. In the first case target 2 moves
    // from controller 21 to 20 and entry 21 falls back to -1; in the second, controller 21 changes
    // from target 2 to 100. Either way one entry remains.
    const Case cases[] = {
        { "same target, new source", 2, cc(1, 21, 127), 2, cc(1, 20, 127), at(0, 21), -1 },
        { "same source, new target", 2, cc(1, 21, 127), 100, cc(1, 21, 127), at(0, 21), 100 },
    };
    for (const auto& c : cases)
    {
        map.clear();
        startLearn(c.firstTarget);
        feed(c.firstSource);
        EXPECT_TRUE(map.commitLearn(0));
        startLearn(c.secondTarget);
        feed(c.secondSource);
        EXPECT_TRUE(map.commitLearn(0));
        EXPECT_EQ(map.ccMap[c.firstIndex].load(), c.firstIndexAfter) << c.what;
        EXPECT_TRUE(map.label(c.secondTarget).isNotEmpty()) << c.what;
        EXPECT_EQ(mappedCount(), 1) << c.what;
    }
    // Controller 21 is free again after its target moved away: it passes.
    map.clear();
    startLearn(2);
    feed(cc(1, 21, 127));
    map.commitLearn(0);
    startLearn(2);
    feed(cc(1, 20, 127));
    map.commitLearn(0);
    // With no learn pending, the return value tells only whether the source is mapped, so a freed
    // controller reaches the synthesiser again.
    EXPECT_FALSE(feed(cc(1, 21, 127)));
    EXPECT_TRUE(feed(cc(1, 20, 127)));
}

TEST_F(BareMap, AStrayTargetOrEventNeverReachesTheTables)
{
    struct Case
    {
        int target;
        int event;
    };
    // Each row would do harm if it were stored unchecked. Channel 17 would give index 16 * 128 =
    // 2048, one past the last entry of sixteen channels, and number 200 on channel 1 would land on
    // entry 72 of channel 2. The commit refuses them all.
    const Case cases[] = {
        { 16, 0x20000 + 5 },        // between the memories and the sound steps
        { 1139, 0x20000 + 5 },      // one past the last parameter row
        { 70000, 0x20000 + 5 },     // would wrap in a 16-bit entry
        { 3, 0x20000 + 16 * 256 },  // channel 17
        { 3, 0x20000 + 200 },       // number 200
    };
    for (const auto& c : cases)
    {
        // Written straight into the mailboxes, past startLearn and the intake, so that the
        // commit's own checks are what is tested. A refused pair is emptied as well, or it would
        // come back on each tick.
        learnTarget = c.target;
        learnEvent = c.event;
        EXPECT_FALSE(map.commitLearn(0)) << c.target << " " << c.event;
        EXPECT_EQ(learnTarget.load(), -1);
        EXPECT_EQ(learnEvent.load(), -1);
        EXPECT_EQ(lastLearnTarget.load(), -1);
        EXPECT_EQ(mappedCount(), 0);
    }
}

TEST_F(BareMap, ALearnThatCatchesNothingIsDroppedAfterTwentySeconds)
{
    struct Case
    {
        juce::uint32 start;
        juce::uint32 elapsed;
        bool pending;
    };
    // The limit itself still counts as pending: 20000 ms stays and 20001 is dropped. The age must
    // be an unsigned difference. Starting at 0xffffff00, 256 ms before the counter wraps, 20040 ms
    // later the clock reads 19784, and only the wrapping subtraction gives 20040 back.
    const Case cases[] = {
        { 1000, 19990, true },
        { 1000, 20000, true },
        { 1000, 20001, false },
        { 1000, 20040, false },
        { 0xffffff00u, 19990, true }, // across the millisecond counter's wrap
        { 0xffffff00u, 20040, false },
    };
    for (const auto& c : cases)
    {
        startLearn(9, c.start);
        map.commitLearn(c.start + c.elapsed);
        EXPECT_EQ(learnTarget.load(), c.pending ? 9 : -1) << c.elapsed;
        EXPECT_EQ(mappedCount(), 0);
    }
}

// ---- the maps acting -----------------------------------------------------------------------------

TEST_F(BareMap, MappedEventsActAndAreSwallowedUnmappedOnesPass)
{
    // The entries are set directly, without a learn, so this test depends on the intake alone. The
    // codes cover a memory, both sound steps and a parameter.
    map.noteMap[at(0, 60)] = 3;
    map.noteMap[at(9, 36)] = 100;
    map.pcMap[at(15, 0)] = 101;
    map.pcMap[at(0, 1)] = 1005;
    map.ccMap[at(1, 80)] = 12;

    struct Case
    {
        const char* what;
        juce::MidiMessage event;
        bool swallowed;
        int slot;
        int step;
    };
    // A memory code goes to pendingSlot, and codes 100 and 101 set pendingStep to 1 and -1. The
    // release of a mapped note is swallowed without acting, so no note-off goes on whose note-on
    // was held back. A note or program bound to a parameter has no value to give it: it is
    // swallowed and does nothing.
    const Case cases[] = {
        { "mapped note-on", noteOn(1, 60), true, 3, 0 },
        { "mapped note-off", noteOff(1, 60), true, -1, 0 },
        { "mapped note-on at velocity 0", noteOn(1, 60, 0), true, -1, 0 },
        { "note on another channel", noteOn(2, 60), false, -1, 0 },
        { "unmapped note", noteOn(1, 61), false, -1, 0 },
        { "note for next sound", noteOn(10, 36), true, -1, 1 },
        { "program for previous sound", pc(16, 0), true, -1, -1 },
        { "program learnt for a parameter", pc(1, 1), true, -1, 0 },
        { "unmapped program", pc(1, 2), false, -1, 0 },
        { "controller for a memory", cc(2, 80, 64), true, 12, 0 },
        { "unmapped controller", cc(2, 81, 64), false, -1, 0 },
        { "aftertouch", juce::MidiMessage::aftertouchChange(1, 60, 100), false, -1, 0 },
    };
    for (const auto& c : cases)
    {
        // Nothing takes the requests out of the mailboxes here, so one left by an earlier case
        // would be read as this case's result.
        pendingSlot = -1;
        pendingStep = 0;
        EXPECT_EQ(feed(c.event), c.swallowed) << c.what;
        EXPECT_EQ(pendingSlot.load(), c.slot) << c.what;
        EXPECT_EQ(pendingStep.load(), c.step) << c.what;
    }
}

TEST_F(BareMap, AControllerFiresItsActionOnlyWhenItLeavesZero)
{
    struct Case
    {
        const char* what;
        std::vector<int> values;
        int fires;
    };
    // An action fires when the value rises from 0, not at each message. In 10, 0, 5 the first
    // value leaves the initial 0 and fires, the 0 arms it again and the 5 fires a second time. In
    // 0, 10, 20, 30 only the step from 0 to 10 counts.
    const Case cases[] = {
        { "button sending 127 then 0, pressed twice", { 127, 0, 127, 0 }, 2 },
        { "fader moving up from 0", { 0, 10, 20, 30 }, 1 },
        { "fader going back to 0 and up again", { 10, 0, 5 }, 2 },
        { "only zeros", { 0, 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        // The fader case ends at 30. Without this reset, the 10 that opens the next case would not
        // count as leaving zero, and one fire would be missing.
        map.lastCcValue.fill(0);
        map.ccMap[at(0, 30)] = 100;
        int fires = 0;
        for (const int v : c.values)
        {
            pendingStep = 0;
            EXPECT_TRUE(feed(cc(1, 30, v)));
            // Code 100 asks for a step of +1, so the sum of the steps is the number of fires.
            fires += pendingStep.load();
        }
        EXPECT_EQ(fires, c.fires) << c.what;
    }

    // The last value outlives a new learn: a controller left up does not fire on its first press.
    map.lastCcValue.fill(0);
    feed(cc(1, 30, 90));
    startLearn(101);
    feed(cc(1, 30, 127));
    map.commitLearn(0);
    // The 90 received before the learn is still the stored value, so this press is no rise from
    // zero. After a 0 the controller is armed again, and 127 fires the previous-sound action
    // learnt above.
    pendingStep = 0;
    feed(cc(1, 30, 127));
    EXPECT_EQ(pendingStep.load(), 0);
    feed(cc(1, 30, 0));
    feed(cc(1, 30, 127));
    EXPECT_EQ(pendingStep.load(), -1);
}

TEST_F(BareMap, ShortOrStrayBytesNeverIndexATable)
{
    map.ccMap[at(0, 127)] = 4;
    // A data byte with its top bit set is masked to seven bits: controller 255 reads as 127.
    const juce::uint8 wide[] = { 0xb0, 0xff, 0xff };
    // Used unmasked, number 255 on channel 1 would be index 255, which is controller 127 of
    // channel 2.
    EXPECT_TRUE(map.intake(wide, 3));
    EXPECT_EQ(pendingSlot.load(), 4);

    const juce::uint8 shortNote[] = { 0x90, 60 };
    const juce::uint8 statusOnly[] = { 0xc0 };
    // A note-on takes three bytes and a program change two. The intake must compare the length
    // with the status before it reads data bytes, and must refuse a null pointer whatever length
    // comes with it.
    EXPECT_FALSE(map.intake(shortNote, 2));
    EXPECT_FALSE(map.intake(statusOnly, 1));
    EXPECT_FALSE(map.intake(nullptr, 3));
}

// ---- the processor: learn, commit and intake ------------------------------------------------------

TEST_F(ProcessorMap, EveryKindOfEventCanBeLearntForEveryKindOfTarget)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage teach;
        int target;
        juce::MidiMessage play;
        int slot;
        int step;
        const char* param; // parameter that play moves, or nullptr
    };
    // Each row teaches with one event and plays another of the same source, often with a different
    // value. The notes and programs bound to actions need no value, and the note bound to a
    // parameter is swallowed without moving it, which is why its last column is empty.
    const Case cases[] = {
        { "note for a memory", noteOn(1, 60), 3, noteOn(1, 60), 3, 0, nullptr },
        { "note for next sound", noteOn(10, 36), 100, noteOn(10, 36), -1, 1, nullptr },
        { "note for a parameter", noteOn(1, 40), paramCode("cutoff"), noteOn(1, 40), -1, 0, nullptr },
        { "controller for previous sound", cc(1, 20, 127), 101, cc(1, 20, 127), -1, -1, nullptr },
        { "controller for a memory", cc(4, 21, 1), 15, cc(4, 21, 100), 15, 0, nullptr },
        { "controller for a float", cc(2, 74, 0), paramCode("cutoff"), cc(2, 74, 100), -1, 0, "cutoff" },
        { "controller for a choice", cc(2, 75, 30), paramCode("o1mode"), cc(2, 75, 127), -1, 0, "o1mode" },
        { "program for a memory", pc(16, 5), 0, pc(16, 5), 0, 0, nullptr },
        { "program for next sound", pc(1, 99), 100, pc(1, 99), -1, 1, nullptr },
    };
    auto& p = *h.proc;
    for (const auto& c : cases)
    {
        p.clearControllerMap();
        // Teaching does not change the stored controller value. The previous-sound case is taught
        // with 127 and played with 127, and it fires because the value still stored is the 0 set
        // here.
        p.controllerMap.lastCcValue.fill(0);
        startLearn(c.target);
        h.send(c.teach); // caught and swallowed through the audio callback
        EXPECT_NE(p.learnEvent.load(), -1) << c.what;
        // The tick does the commit: until then the caught event waits in learnEvent and no table
        // has changed.
        p.timerCallback();
        EXPECT_EQ(p.learnTarget.load(), -1) << c.what;
        // Read and emptied in one step, so that a report left over from this case can't satisfy
        // the next one.
        EXPECT_EQ(p.lastLearnTarget.exchange(-1), c.target) << c.what;
        EXPECT_TRUE(p.controlLabel(c.target).isNotEmpty()) << c.what;

        p.pendingSlot = -1;
        p.pendingStep = 0;
        p.lastCcParam = -1;
        // No tick follows the played event, so the request it leaves is still in its mailbox when
        // the checks read it.
        EXPECT_TRUE(feed(c.play)) << c.what;
        EXPECT_EQ(p.pendingSlot.load(), c.slot) << c.what;
        EXPECT_EQ(p.pendingStep.load(), c.step) << c.what;
        if (c.param != nullptr)
        {
            // Set as host automation sets it: the normalised value v / 127.
            auto* parameter = p.apvts.getParameter(c.param);
            const float v = static_cast<float>(c.play.getControllerValue()) / 127.f;
            // Controller value 100 sets the cutoff at 100 / 127, about 0.787 of its normalised
            // range. Value 127 gives exactly 1, which for the choice parameter is its last entry.
            EXPECT_EQ(h.raw(c.param), parameter->convertFrom0to1(v)) << c.what;
            EXPECT_EQ(p.lastCcParam.load(), row(c.param)) << c.what;
        }
        else
            EXPECT_EQ(p.lastCcParam.load(), -1) << c.what;
    }
}

TEST_F(ProcessorMap, AMappedControllerTellsTheHostAndAllocatesNothing)
{
    struct HostSpy : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            lastIndex = index;
            lastValue = value;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        int lastIndex = -1;
        float lastValue = -1.f;
    } host;

    auto& p = *h.proc;
    p.addListener(&host);
    p.ccMap[at(0, 7)] = static_cast<int16_t>(paramCode("cutoff"));
    feed(cc(1, 7, 1)); // the first change may let the toolkit set up its listener iterators
    // Built before the counter starts, so that the count covers the intake and the host
    // notification and not the making of the message.
    const auto message = cc(1, 7, 64);
    {
        testing_support::AllocationCounter counter;
        EXPECT_TRUE(feed(message));
        EXPECT_EQ(counter.count(), 0u);
    }
    // The index the host is given has to equal the row in the parameter table, since the
    // controller codes are built from that row.
    EXPECT_EQ(host.lastIndex, row("cutoff"));
    EXPECT_EQ(host.lastValue, 64.f / 127.f);
    // The processor outlives this local listener and keeps a plain pointer to it, so the listener
    // must be taken off before the scope ends.
    p.removeListener(&host);
}

TEST_F(ProcessorMap, AMappedNoteMakesNoSoundAnUnmappedOnePlays)
{
    auto& p = *h.proc;
    loadPlainTriangle(p);
    p.noteMap[at(0, 60)] = 2;
    h.send(noteOn(1, 60));
    // The mapped note was swallowed before it reached the engine: no voice started, and the memory
    // it asks for waits in the mailbox. Note 62 has no mapping and sounds.
    EXPECT_EQ(p.meters.voices.load(), 0);
    EXPECT_EQ(p.pendingSlot.load(), 2);
    h.send(noteOn(1, 62));
    EXPECT_EQ(p.meters.voices.load(), 1);
}

TEST_F(ProcessorMap, OnScreenNotesAreNeverLearntMappedOrSwallowed)
{
    auto& p = *h.proc;
    loadPlainTriangle(p);
    p.noteMap[at(0, 60)] = 2;
    // The intake sees raw bytes and could not tell this key from a pad, so on-screen notes must
    // not go through it. Note 60 is mapped to a memory, yet here it has to sound and leave
    // pendingSlot alone.
    p.keyboardState.noteOn(1, 60, 1.f);
    h.render(0.02);
    EXPECT_EQ(p.meters.voices.load(), 1);
    EXPECT_EQ(p.pendingSlot.load(), -1);

    startLearn(5);
    p.keyboardState.noteOn(1, 62, 1.f);
    h.render(0.02);
    EXPECT_EQ(p.meters.voices.load(), 2);
    EXPECT_EQ(p.learnEvent.load(), -1);
    p.timerCallback();
    // The on-screen key was not caught, so the tick has nothing to commit and the young learn goes
    // on waiting for a real controller.
    EXPECT_EQ(p.learnTarget.load(), 5);
    EXPECT_EQ(p.describeControllerMap().size(), 1); // only the note mapped above
}

TEST_F(ProcessorMap, TheTimerKeepsAYoungLearnAndDropsAnOldOne)
{
    struct Case
    {
        juce::uint32 age;
        bool pending;
    };
    // Ages far enough from 20 s that the test's own run time cannot cross the limit.
    const Case cases[] = { { 0, true }, { 15000, true }, { 25000, false } };
    auto& p = *h.proc;
    for (const auto& c : cases)
    {
        startLearn(4);
        // Backdates the learn instead of waiting. This has to come after startLearn, so that it is
        // the stamp the next tick compares with the clock; the unsigned subtraction holds even
        // when the counter is smaller than the age.
        p.learnStartMs = juce::Time::getMillisecondCounter() - c.age;
        p.timerCallback();
        EXPECT_EQ(p.learnTarget.load(), c.pending ? 4 : -1) << c.age;
    }
}

TEST_F(ProcessorMap, StartingACancelledOrAnotherLearnDropsTheEventCaughtBefore)
{
    auto& p = *h.proc;
    startLearn(1040);
    h.send(cc(1, 74, 10)); // caught, not yet committed
    EXPECT_GE(p.learnEvent.load(), 0);
    // If the caught event survived this call, the next tick would bind controller 74, moved for
    // parameter code 1040, to memory code 5.
    startLearn(5);
    EXPECT_EQ(p.learnEvent.load(), -1);
    EXPECT_EQ(p.learnTarget.load(), 5);
    p.cancelLearn();
    EXPECT_EQ(p.learnTarget.load(), -1);
    EXPECT_EQ(p.learnEvent.load(), -1);
}

TEST_F(ProcessorMap, ForgettingACodeRemovesEveryBindingOfItAndRewritesTheFile)
{
    auto& p = *h.proc;
    // One code is put in all three tables, which a learn would not do, because a file or a direct
    // edit can bind several sources to one target. Controller 21 has another target and has to
    // survive, in the table and in the file.
    p.noteMap[at(9, 48)] = 3;
    p.ccMap[at(0, 20)] = 3;
    p.pcMap[at(2, 7)] = 3;
    p.ccMap[at(0, 21)] = 4;
    p.forgetController(3);
    EXPECT_EQ(p.noteMap[at(9, 48)].load(), -1);
    EXPECT_EQ(p.ccMap[at(0, 20)].load(), -1);
    EXPECT_EQ(p.pcMap[at(2, 7)].load(), -1);
    EXPECT_EQ(p.ccMap[at(0, 21)].load(), 4);
    EXPECT_EQ(orx::OrnivaProcessor::controllerFile().loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER>\r\n"
              "  <MAP type=\"cc\" ch=\"1\" num=\"21\" action=\"4\"/>\r\n</CONTROLLER>\r\n");
}

// ---- the controller file -------------------------------------------------------------------------

const char* const emptyFileText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER/>\r\n";

TEST_F(ProcessorMap, TheFileLiesBesideTheSoundFolderAndFollowsEveryChange)
{
    auto& p = *h.proc;
    const auto file = orx::OrnivaProcessor::controllerFile();
    EXPECT_EQ(file.getFileName(), "Controlador.xml");
    EXPECT_EQ(file.getParentDirectory(), orx::OrnivaProcessor::userFolder().getParentDirectory());
    EXPECT_TRUE(file.getParentDirectory().isDirectory());
    EXPECT_FALSE(file.exists());

    startLearn(100);
    h.send(cc(1, 22, 127));
    // One tick both commits the learn and writes the file, so the text can be compared right after
    // it.
    p.timerCallback();
    EXPECT_EQ(file.loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER>\r\n"
              "  <MAP type=\"cc\" ch=\"1\" num=\"22\" action=\"100\"/>\r\n</CONTROLLER>\r\n");

    // A new processor reads it at construction.
    orx::OrnivaProcessor second;
    EXPECT_EQ(second.ccMap[at(0, 22)].load(), 100);

    p.clearControllerMap();
    // Clearing leaves a file with an empty root element rather than deleting it, so a processor
    // made later starts empty too.
    EXPECT_EQ(file.loadFileAsString(), emptyFileText);
    EXPECT_EQ(p.ccMap[at(0, 22)].load(), -1);
}

// Two instances of the plug-in (two tracks in one host) share the controller file: what one
// learns, forgets or saves is applied to what the file holds then, so it never removes what the
// other saved.
TEST_F(ProcessorMap, TwoInstancesSharingTheFileKeepEachOthersMappings)
{
    auto& a = *h.proc;
    orx::OrnivaProcessor b; // made after the file was removed: both start empty
    const auto file = orx::OrnivaProcessor::controllerFile();

    // Does a learn on either instance without its audio callback: it arms the mailboxes, feeds the
    // event and runs one tick, which commits and saves. The current time is stamped so that the
    // learn is not taken for an old one.
    const auto learn = [](orx::OrnivaProcessor& p, int code, const juce::MidiMessage& m) {
        p.learnEvent = -1;
        p.learnTarget = code;
        p.learnStartMs = juce::Time::getMillisecondCounter();
        p.controllerMap.intake(m.getRawData(), m.getRawDataSize());
        p.timerCallback();
    };
    // The file's mappings as "kind channel/number -> code", in file order.
    const auto fileHolds = [&file] {
        std::vector<std::string> rows;
        MapUnderTest reader;
        // A fresh map does the reading, so the rows show what is in the file and not what either
        // instance has in its tables.
        reader.map.read(file);
        const std::pair<const ControllerMap::Table*, const char*> tables[] = {
            { &reader.map.noteMap, "note" }, { &reader.map.ccMap, "cc" }, { &reader.map.pcMap, "pc" }
        };
        for (const auto& [table, kind] : tables)
            for (int i = 0; i < ControllerMap::size; ++i)
                if (const int code = (*table)[static_cast<size_t>(i)].load(); code >= 0)
                    rows.push_back(std::string(kind) + " " + std::to_string(i / 128 + 1) + "/"
                                   + std::to_string(i % 128) + " -> " + std::to_string(code));
        return rows;
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> fileHolds;
    };
    // The steps build on one another, so their order matters. B starts empty, yet its first save
    // must keep A's row, and A must be able to forget M2, which its own tables never held. When B
    // learns M1 on controller 22, the one-source rule removes A's controller 20 from the file, and
    // A's next save must not bring it back.
    const Step steps[] = {
        { "A learns M1 on controller 20", [&] { learn(a, 0, cc(1, 20, 127)); }, { "cc 1/20 -> 0" } },
        { "B learns M2 on controller 21", [&] { learn(b, 1, cc(1, 21, 127)); }, { "cc 1/20 -> 0", "cc 1/21 -> 1" } },
        { "B learns M3 on note 60", [&] { learn(b, 2, noteOn(1, 60)); },
          { "note 1/60 -> 2", "cc 1/20 -> 0", "cc 1/21 -> 1" } },
        { "A forgets M2, which only B learnt", [&] { a.forgetController(1); }, { "note 1/60 -> 2", "cc 1/20 -> 0" } },
        { "B's editor forgets M3 in the tables and saves",
          [&] {
              // B's tables still hold M2 on controller 21, which A has since removed from the
              // file. The save may carry over only what B itself changed, the emptied note 60. It
              // must therefore tell an entry changed here from one that merely differs from the
              // file.
              b.noteMap[at(0, 60)] = -1;
              b.saveControllerMap();
          },
          { "cc 1/20 -> 0" } },
        { "B learns M1 on controller 22: it leaves A's source", [&] { learn(b, 0, cc(1, 22, 127)); }, { "cc 1/22 -> 0" } },
        { "A saves without a change of its own", [&] { a.saveControllerMap(); }, { "cc 1/22 -> 0" } },
        { "A learns the next sound on program 5", [&] { learn(a, 100, pc(1, 4)); }, { "cc 1/22 -> 0", "pc 1/4 -> 100" } },
        { "B clears: every mapping goes", [&] { b.clearControllerMap(); }, {} },
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(fileHolds(), step.fileHolds) << step.what;
    }
    // Each instance's own tables follow the file once it has saved.
    EXPECT_EQ(b.ccMap[at(0, 22)].load(), -1);
    EXPECT_EQ(a.ccMap[at(0, 20)].load(), -1) << "A took in B's learn when it saved";
}

// The controller file is written as every file is: through a link to the file it leads to, and
// where it cannot be written, the write says so on standard error, leaves the file as it was and
// tells the editor (which stands it on the LCD); the maps keep what was learnt and the next
// write, once the file can be written, takes it.
TEST_F(ProcessorMap, TheFileIsWrittenThroughALinkOrItsFailureSaidAndTheLearnKeptForTheNextWrite)
{
    auto& p = *h.proc;
    const auto file = orx::OrnivaProcessor::controllerFile();
    const auto folder = file.getParentDirectory();
    const auto elsewhere = folder.getChildFile("elsewhere").getChildFile("Mine.xml");
    const auto filler = folder.getChildFile("filler");
    const juce::String before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER>\r\n"
                                "  <MAP type=\"cc\" ch=\"1\" num=\"20\" action=\"0\"/>\r\n</CONTROLLER>\r\n";

    // What became of a learn's write, and of the write after the file could be written again.
    const auto look = [&](int error, const std::function<void()>& mend) -> std::string {
        p.ccMap[at(0, 21)] = 1; // learnt here
        const int failures = p.controllerWriteFailures;
        // Only this save is captured, so the message must be exactly one line: the fixed start
        // with the full path, the system's text for the expected error, and the closing sentence.
        testing::internal::CaptureStderr();
        p.saveControllerMap();
        const juce::String told = testing::internal::GetCapturedStderr();
        const juce::String start = "ORNIVA X: the controller map could not be saved as \"" + file.getFullPathName() + "\": ";
        const bool saidWell = told.startsWith(start) && told.contains(std::strerror(error))
                              && told.endsWith(". The file there is as it was.\n") && told.indexOfChar('\n') == told.length() - 1;
        // Tells the possible ends apart: untouched, rewritten with the new row, or neither. The
        // last would mean that a failed write had damaged the file.
        const auto holds = [&] {
            if (file.isDirectory())
                return " a folder still";
            const auto text = file.loadFileAsString();
            return text == before ? " kept" : text.contains("num=\"21\" action=\"1\"") ? " learn written" : " lost";
        };
        std::string out = (told.isEmpty() ? "silent" : saidWell ? "said" : "said wrongly: " + told.toStdString())
                          + (p.controllerFileBehind ? " behind " : " in the file ")
                          + std::to_string(p.controllerWriteFailures - failures) + holds()
                          + (file.isSymbolicLink() ? " link" : "") + (p.ccMap[at(0, 21)] == 1 ? " learn kept" : " learn lost");
        mend();
        // Nothing is learnt again before this second save. The row for controller 21 can reach the
        // file only if the first failure left it marked as still to be written.
        p.saveControllerMap();
        out += std::string(" | then") + (p.controllerFileBehind ? " behind" : " in the file") + holds();
        return out;
    };

    const auto mapBefore = [&](const juce::File& where) {
        where.getParentDirectory().createDirectory();
        where.replaceWithText(before);
    };
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> mend;
        bool fullDisk; // in a small file system of its own, which mend empties
        int error;
        const char* told;
    } cases[] = {
        { "the file a link to one elsewhere",
          [&] {
              mapBefore(elsewhere);
              // The call makes the link at the controller file's path, pointing to the file in the
              // other folder. The save must change that file and leave the link in place.
              ASSERT_TRUE(elsewhere.createSymbolicLink(file, true));
          },
          [] {}, false, 0, "silent in the file 0 learn written link learn kept | then in the file learn written" },
        // Kept aside beside the file the link leads to: the link stays.
        { "the file a link to an unreadable one elsewhere",
          [&] {
              elsewhere.getParentDirectory().createDirectory();
              elsewhere.replaceWithText("<CONTROLLER cut short");
              ASSERT_TRUE(elsewhere.createSymbolicLink(file, true));
          },
          [] {}, false, 0, "silent in the file 0 learn written link learn kept | then in the file learn written" },
        { "a folder where the file should be", [&] { folder.getChildFile("Controlador.xml/inside").createDirectory(); },
          [&] { file.deleteRecursively(); }, false, EISDIR,
          "said behind 1 a folder still learn kept | then in the file learn written" },
        { "a full disk",
          [&] {
              mapBefore(file);
              // The small file system has 8 KiB, two pages of 4 KiB. The map file takes one and
              // this filler the other, so a new file finds no room while the old one must stay
              // whole.
              filler.replaceWithData(std::string(4096, 'x').data(), 4096);
          },
          [&] { filler.deleteFile(); }, true, ENOSPC, "said behind 1 kept learn kept | then in the file learn written" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: a folder left at the file's path would block the write that clearing
        // does, and clearing itself creates an empty file, which is deleted last so that each case
        // arranges its own. Clearing also drops the learn the previous case put on controller 21.
        file.deleteRecursively();
        elsewhere.getParentDirectory().deleteRecursively();
        p.clearControllerMap();
        file.deleteFile();
        if (!c.fullDisk)
        {
            c.arrange();
            EXPECT_EQ(look(c.error, c.mend), c.told);
            continue;
        }
        const auto told = standalone_testing::toldByChild([&]() -> std::string {
            // The child gets a mount namespace of its own, and its mounts are made private first,
            // because a shared root would pass the new file system on to the rest of the machine.
            // This needs privileges that a test run may lack; then the child reports a skip and
            // only this case is left out.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=8k") != 0)
                return "skip";
            c.arrange();
            return look(c.error, c.mend);
        });
        if (told == "skip")
            std::cout << "[  SKIPPED ] " << c.what << ": no file system of the test's own can be mounted here\n";
        else
            EXPECT_EQ(told, c.told);
    }
    // The fixture's clean-up finds only files directly in the folder, so the other folder made
    // here, and anything that is not a plain file at this path, must go now.
    file.deleteRecursively();
    elsewhere.getParentDirectory().deleteRecursively();
}

TEST_F(BareMap, WritesTheFileTextAndReadsItBack)
{
    struct Entry
    {
        // A pointer to member names the table, so one entry can be written into one map and looked
        // up in another.
        ControllerMap::Table ControllerMap::*table;
        size_t index;
        int code;
    };
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        const char* text;
    };
    // The first filled case lists its entries backwards to show that the file's order comes from
    // the tables, not from the order of binding. Channels are written from 1 and numbers from 0.
    // Actions are stored as codes but parameters by their id, so a parameter's row does not appear
    // in the file.
    const Case cases[] = {
        { "nothing mapped", {}, emptyFileText },
        { "one of each kind, notes first, then controllers, then programs",
          { { &ControllerMap::pcMap, at(15, 0), 101 },
            { &ControllerMap::ccMap, at(1, 74), paramCode("cutoff") },
            { &ControllerMap::noteMap, at(0, 60), 0 } },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER>\r\n"
          "  <MAP type=\"note\" ch=\"1\" num=\"60\" action=\"0\"/>\r\n"
          "  <MAP type=\"cc\" ch=\"2\" num=\"74\" param=\"cutoff\"/>\r\n"
          "  <MAP type=\"pc\" ch=\"16\" num=\"0\" action=\"101\"/>\r\n"
          "</CONTROLLER>\r\n" },
        { "in index order within a map",
          { { &ControllerMap::noteMap, at(2, 0), 15 },
            { &ControllerMap::noteMap, at(0, 127), 100 },
            { &ControllerMap::noteMap, at(1, 5), paramCode("pglide") } },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CONTROLLER>\r\n"
          "  <MAP type=\"note\" ch=\"1\" num=\"127\" action=\"100\"/>\r\n"
          "  <MAP type=\"note\" ch=\"2\" num=\"5\" param=\"pglide\"/>\r\n"
          "  <MAP type=\"note\" ch=\"3\" num=\"0\" action=\"15\"/>\r\n"
          "</CONTROLLER>\r\n" },
    };
    const auto file = orx::OrnivaProcessor::controllerFile();
    for (const auto& c : cases)
    {
        map.clear();
        for (const auto& e : c.entries)
            (map.*e.table)[e.index] = static_cast<int16_t>(e.code);
        map.write(file);
        EXPECT_EQ(file.loadFileAsString(), c.text) << c.what;

        // Read into a new map, so that an entry the file failed to carry can't be found merely
        // because the writing map still had it.
        MapUnderTest other;
        other.map.read(file);
        for (const auto& e : c.entries)
            EXPECT_EQ((other.map.*e.table)[e.index].load(), e.code) << c.what;
        EXPECT_EQ(other.mappedCount(), static_cast<int>(c.entries.size())) << c.what;
    }
}

TEST_F(BareMap, BadFilesKeepOnlyValidRowsAndAreNeverLost)
{
    struct Mapped
    {
        ControllerMap::Table ControllerMap::*table;
        size_t index;
        int code;
    };
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<Mapped> kept;
        bool keptAside; // the original is moved beside the new file on the next write
    };
    // A file has two ways to be bad. If it parses, faulty rows are skipped one by one and the
    // valid ones kept. If it does not parse, or is refused whole like the one with a document
    // type, no row is taken, and the original is set aside on the next write.
    const auto rows = [](const std::string& inner) { return "<CONTROLLER>" + inner + "</CONTROLLER>"; };
    std::string deepNesting;
    for (int i = 0; i < 50000; ++i)
        deepNesting += "<a>";
    // Channels and numbers are clamped but codes are not. Channel 4294967297 would wrap to 1 in 32
    // bits and must give 16 instead, and action 4294967296 would wrap to the first memory and is
    // skipped. Numbers 128 and 200 both become 127, so the later row, code 5, wins. The text abc
    // reads as 0, a valid code. A param attribute takes precedence even when empty, so the action
    // beside it is ignored.
    const Case cases[] = {
        { "any root, any row tag", "<FOO><BAR type=\"cc\" ch=\"1\" num=\"7\" action=\"3\"/></FOO>",
          { { &ControllerMap::ccMap, at(0, 7), 3 } }, false },
        { "missing channel and number read as 1 and 0", rows("<MAP type=\"cc\" action=\"2\"/>"),
          { { &ControllerMap::ccMap, at(0, 0), 2 } }, false },
        { "missing or other type goes to programs",
          rows("<MAP ch=\"1\" num=\"9\" action=\"4\"/><MAP type=\"PC\" ch=\"2\" num=\"9\" action=\"5\"/>"
               "<MAP type=\"NOTE\" ch=\"3\" num=\"9\" action=\"6\"/>"),
          { { &ControllerMap::pcMap, at(0, 9), 4 }, { &ControllerMap::pcMap, at(1, 9), 5 },
            { &ControllerMap::pcMap, at(2, 9), 6 } },
          false },
        { "missing action", rows("<MAP type=\"note\" ch=\"2\" num=\"5\"/>"), {}, false },
        { "out-of-range codes",
          rows("<MAP type=\"cc\" num=\"1\" action=\"16\"/><MAP type=\"cc\" num=\"2\" action=\"99\"/>"
               "<MAP type=\"cc\" num=\"3\" action=\"102\"/><MAP type=\"cc\" num=\"4\" action=\"999\"/>"
               "<MAP type=\"cc\" num=\"5\" action=\"-1\"/><MAP type=\"cc\" num=\"6\" action=\"1139\"/>"
               "<MAP type=\"cc\" num=\"7\" action=\"abc\"/><MAP type=\"cc\" num=\"8\" action=\"1138\"/>"),
          { { &ControllerMap::ccMap, at(0, 7), 0 }, { &ControllerMap::ccMap, at(0, 8), 1138 } }, false },
        { "unknown or differently written parameter ids",
          rows("<MAP type=\"cc\" num=\"1\" param=\"nosuch\"/><MAP type=\"cc\" num=\"2\" param=\"Cutoff\"/>"
               "<MAP type=\"cc\" num=\"3\" param=\"\" action=\"3\"/><MAP type=\"cc\" num=\"4\" param=\"cutoff\"/>"),
          { { &ControllerMap::ccMap, at(0, 4), paramCode("cutoff") } }, false },
        { "out-of-range channels and numbers land on the nearest one",
          rows("<MAP type=\"cc\" ch=\"0\" num=\"1\" action=\"1\"/><MAP type=\"cc\" ch=\"17\" num=\"1\" action=\"2\"/>"
               "<MAP type=\"cc\" ch=\"-3\" num=\"2\" action=\"3\"/><MAP type=\"cc\" ch=\"1\" num=\"128\" action=\"4\"/>"
               "<MAP type=\"cc\" ch=\"1\" num=\"200\" action=\"5\"/><MAP type=\"cc\" ch=\"1\" num=\"-1\" action=\"6\"/>"
               "<MAP type=\"cc\" ch=\"16\" num=\"127\" action=\"7\"/>"),
          { { &ControllerMap::ccMap, at(0, 1), 1 }, { &ControllerMap::ccMap, at(15, 1), 2 },
            { &ControllerMap::ccMap, at(0, 2), 3 }, { &ControllerMap::ccMap, at(0, 127), 5 },
            { &ControllerMap::ccMap, at(0, 0), 6 }, { &ControllerMap::ccMap, at(15, 127), 7 } },
          false },
        { "huge channels and numbers clamp without wrapping, huge codes are skipped",
          rows("<MAP type=\"cc\" ch=\"4294967297\" num=\"1\" action=\"1\"/>"
               "<MAP type=\"cc\" ch=\"1\" num=\"4294967296\" action=\"2\"/>"
               "<MAP type=\"cc\" ch=\"1\" num=\"2\" action=\"4294967296\"/>"
               "<MAP type=\"cc\" ch=\"1\" num=\"3\" action=\"99999999999999999999999\"/>"),
          { { &ControllerMap::ccMap, at(15, 1), 1 }, { &ControllerMap::ccMap, at(0, 127), 2 } }, false },
        { "a later row for the same source wins",
          rows("<MAP type=\"note\" ch=\"1\" num=\"60\" action=\"1\"/><MAP type=\"note\" ch=\"1\" num=\"60\" action=\"2\"/>"),
          { { &ControllerMap::noteMap, at(0, 60), 2 } }, false },
        { "not XML", "this is not xml <<<", {}, true },
        { "a processing instruction before text",
          rows("<?x?>G<MAP type=\"cc\" ch=\"1\" num=\"7\" action=\"3\"/>"),
          { { &ControllerMap::ccMap, at(0, 7), 3 } }, false },
        { "nesting 50000 deep", rows(deepNesting), {}, true },
        { "not UTF-8", rows("<MAP type=\"cc\" ch=\"1\" num=\"7\" action=\"3\" note=\"\xff\"/>"), {}, true },
        { "a document type", "<!DOCTYPE CONTROLLER>" + rows("<MAP type=\"cc\" ch=\"1\" num=\"7\" action=\"3\"/>"),
          {}, true },
        { "cut short", "<CONTROLLER><MAP type=\"cc\" ch=\"1\" num=\"7\" act", {}, true },
        { "empty", "", {}, false },
    };
    const auto file = orx::OrnivaProcessor::controllerFile();
    for (const auto& c : cases)
    {
        // This also removes a copy set aside by an earlier case, which would otherwise make the
        // existence check below pass or fail for the wrong reason.
        removeControllerFiles();
        // Written as raw bytes because one text is not valid UTF-8 and has to reach the reader
        // unchanged; the copy set aside is compared as bytes for the same reason.
        ASSERT_TRUE(file.replaceWithData(c.text.data(), c.text.size()));
        map.clear();
        // The time limit is for the deep nesting: the reader has to give up on it promptly and
        // without exhausting the stack.
        testing_support::runsWithin(std::chrono::seconds(5), c.what, [&] { map.read(file); });
        for (const auto& k : c.kept)
            EXPECT_EQ((map.*k.table)[k.index].load(), k.code) << c.what;
        // Together with the loop above, the count shows that the listed rows were kept and no
        // others.
        EXPECT_EQ(mappedCount(), static_cast<int>(c.kept.size())) << c.what;

        map.write(file);
        const auto aside = file.getSiblingFile("Controlador.xml.unreadable");
        EXPECT_EQ(aside.existsAsFile(), c.keptAside) << c.what;
        juce::MemoryBlock kept;
        if (c.keptAside && aside.loadFileAsData(kept))
            EXPECT_EQ(std::string(static_cast<const char*>(kept.getData()), kept.getSize()), c.text) << c.what;
    }
}

// One bad controller file must not keep the plug-in from loading, in any host: it starts at once
// with an empty map, and the file is kept aside when the map is next written.
TEST(ControllerFile, AnUnreadableFileLeavesTheProcessorLoadingWithAnEmptyMap)
{
    // Declared first and so destroyed last: the files are removed after the processor is gone.
    const NoControllerFile noFile;
    juce::ScopedJuceInitialiser_GUI toolkit;
    const auto file = orx::OrnivaProcessor::controllerFile();
    // The first row is well formed, but the document is never closed. Taking that row and stopping
    // at the error would leave a half-read map, so controller 7 must stay unbound.
    juce::String bad = "<CONTROLLER><MAP type=\"cc\" ch=\"1\" num=\"7\" action=\"3\"/>";
    bad += juce::String::repeatedString("<a>", 50000);
    file.replaceWithText(bad);

    std::unique_ptr<orx::OrnivaProcessor> p;
    testing_support::runsWithin(std::chrono::seconds(20), "construction", [&] { p = std::make_unique<orx::OrnivaProcessor>(); });
    EXPECT_EQ(p->ccMap[at(0, 7)].load(), -1);
    EXPECT_TRUE(p->describeControllerMap().isEmpty());

    // This is the first write since the bad file was met, and it moves the original aside before
    // the empty map takes its place.
    p->clearControllerMap();
    EXPECT_EQ(file.getSiblingFile("Controlador.xml.unreadable").loadFileAsString(), bad);
    EXPECT_EQ(file.loadFileAsString(), emptyFileText);
}

// Instances made one after another share what the file held; whatever changes the file in
// between (another program, a hand, another instance) is read, even when the new file has the
// same size and is written within the same clock tick as the one read before.
TEST_F(BareMap, EveryReadSeesTheFileAsItIsNow)
{
    const auto file = orx::OrnivaProcessor::controllerFile();
    // The numbers used below all have two digits, so the documents have equal length and a reader
    // that compared only size and time could not tell them apart.
    const auto mapOn = [](int number) {
        return "<CONTROLLER><MAP type=\"cc\" ch=\"1\" num=\"" + juce::String(number) + "\" action=\"3\"/></CONTROLLER>";
    };
    struct Case
    {
        const char* what;
        juce::String text; // empty: no file
        int mappedNumber;  // controller mapped to M4 on channel 1, -1 none
    };
    const Case cases[] = {
        { "a file", mapOn(20), 20 },
        { "the same file again", mapOn(20), 20 },
        { "another number, the same size", mapOn(21), 21 },
        { "no file", {}, -1 },
        { "the first file back", mapOn(20), 20 },
        { "not a document", "<CONTROLLER><MAP", -1 },
        { "a document again", mapOn(22), 22 },
    };
    for (const auto& c : cases)
    {
        file.deleteFile();
        if (c.text.isNotEmpty())
            ASSERT_TRUE(file.replaceWithText(c.text));
        // A new map for each case stands for a new instance, so anything carried over from the
        // previous case would have to come from what instances share.
        MapUnderTest reader;
        reader.map.read(file);
        EXPECT_EQ(reader.mappedCount(), c.mappedNumber >= 0 ? 1 : 0) << c.what;
        if (c.mappedNumber >= 0)
            EXPECT_EQ(reader.map.ccMap[at(0, c.mappedNumber)].load(), 3) << c.what;
    }
}

TEST_F(BareMap, AnOversizedFileIsNotReadAndAnEarlierKeptFileIsNotOverwritten)
{
    const auto file = orx::OrnivaProcessor::controllerFile();
    const auto aside = file.getSiblingFile("Controlador.xml.unreadable");
    aside.replaceWithText("kept from before");

    juce::String big = "<CONTROLLER><MAP type=\"cc\" ch=\"1\" num=\"7\" action=\"3\"/>";
    // The padding comment is 16 characters long, so the repeats add exactly 5 MiB. The document is
    // well formed and its row valid: size alone keeps it from being read.
    big += juce::String::repeatedString("<!-- padding -->", 5 * 1024 * 1024 / 16);
    big += "</CONTROLLER>";
    file.replaceWithText(big);
    map.read(file);
    EXPECT_EQ(mappedCount(), 0);

    map.write(file);
    EXPECT_EQ(file.loadFileAsString(), emptyFileText);
    EXPECT_EQ(aside.loadFileAsString(), "kept from before");
    const auto kept = file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.unreadable");
    // The name for the copy was already taken, so the write had to choose another one with the
    // same ending. The copy with the other name must have the full size of the big file, which
    // shows that it was moved whole.
    ASSERT_EQ(kept.size(), 2);
    for (const auto& k : kept)
        if (k != aside)
            EXPECT_EQ(k.getSize(), big.getNumBytesAsUTF8());
}

// ---- texts for the editor ------------------------------------------------------------------------

TEST_F(BareMap, LabelsNameTheFirstSourceOfACode)
{
    struct Case
    {
        ControllerMap::Table ControllerMap::*table;
        size_t index;
        const char* label;
    };
    // The octave is the note divided by 12, less 1: 60 gives C4, 0 gives C-1, and 127 gives octave
    // 9 with remainder 7, a G. Programs are shown counted from 1, although the table and the file
    // count from 0; controller numbers are shown as they are.
    const Case cases[] = {
        { &ControllerMap::noteMap, at(0, 60), "PAD C4 ch1" },
        { &ControllerMap::noteMap, at(0, 0), "PAD C-1 ch1" },
        { &ControllerMap::noteMap, at(4, 127), "PAD G9 ch5" },
        { &ControllerMap::noteMap, at(0, 61), "PAD C#4 ch1" },
        { &ControllerMap::pcMap, at(15, 0), "PROGRAM 1 ch16" },
        { &ControllerMap::pcMap, at(0, 127), "PROGRAM 128 ch1" },
        { &ControllerMap::ccMap, at(1, 74), "CC 74 ch2" },
    };
    for (const auto& c : cases)
    {
        map.clear();
        (map.*c.table)[c.index] = 7;
        EXPECT_EQ(map.label(7), c.label);
        EXPECT_EQ(map.label(8), "");
    }

    // By index first, and at one index the note before the controller and the program.
    map.clear();
    map.pcMap[at(0, 5)] = 7;
    map.ccMap[at(0, 5)] = 7;
    map.noteMap[at(0, 6)] = 7;
    // The search goes through the indices on the outside and the tables on the inside. Controller
    // and program 5 therefore come before note 6, although notes are looked at first within an
    // index; once note 5 is bound too, it wins.
    EXPECT_EQ(map.label(7), "CC 5 ch1");
    map.noteMap[at(0, 5)] = 7;
    EXPECT_EQ(map.label(7), "PAD F-1 ch1");
    // An unmapped entry is not a source of "none".
    EXPECT_EQ(map.label(-1), "");
}

TEST_F(ProcessorMap, TheDescriptionListsTargetsInOrderWithTheirFirstSource)
{
    auto& p = *h.proc;
    EXPECT_TRUE(p.describeControllerMap().isEmpty());

    p.ccMap[at(0, 74)] = static_cast<int16_t>(paramCode("cutoff"));
    p.pcMap[at(0, 3)] = 101;
    p.noteMap[at(9, 36)] = 100;
    p.noteMap[at(0, 60)] = 15;
    p.ccMap[at(0, 20)] = 0;
    p.ccMap[at(0, 21)] = 0; // a second source of M1: only the first is listed
    p.noteMap[at(0, 61)] = static_cast<int16_t>(paramCode("o1mode"));

    // The lines follow the target codes, not the order of binding or the sources: memories, then
    // the two sound steps, then parameters by table row, where the oscillator mode comes before
    // the cutoff. Code 15 appears as M16 and program 3 as PROGRAM 4, both counted from 1.
    const juce::StringArray expected {
        "M1  <-  CC 20 ch1",
        "M16  <-  PAD C4 ch1",
        "PROXIMO TIMBRE  <-  PAD C2 ch10",
        "TIMBRE ANTERIOR  <-  PROGRAM 4 ch1",
        "OSC 1 MODE  <-  PAD C#4 ch1",
        "CUTOFF  <-  CC 74 ch1",
    };
    EXPECT_EQ(p.describeControllerMap(), expected);
    EXPECT_EQ(p.controlLabel(paramCode("cutoff")), "CC 74 ch1");
}

} // namespace
