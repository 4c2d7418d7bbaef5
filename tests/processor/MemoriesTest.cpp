/*
 * Drives the processor's sound memories through a test harness: storing, recalling, stepping,
 * program changes, deferred steps and sound files. A scenario puts the processor in a known state,
 * makes one move and then reads back currentMemory, currentFactory and soundName, which together
 * tell where the current sound came from. A value of -1 in either index means that the sound has
 * no such origin. Requests that arrive as MIDI or as a pending step take effect when timerCallback
 * runs, so those tests call it by hand.
 */
#include "ProcessorHarness.h"

#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
using namespace processor_testing;

const char* factoryName(int index) { return orx::factoryBank()[static_cast<size_t>(index)].name; }

// Empties every memory, then fills the given slots with factory sound 100 + slot.
void fillOnly(orx::OrnivaProcessor& p, std::initializer_list<int> slots)
{
    // A fresh processor already has sounds in its memories (the program change test recalls slots
    // 0 and 15 without storing), so they must go before a case can count on empty slots.
    for (auto& m : p.memories)
        m = {};
    for (int slot : slots)
    {
        // Loading comes first because storeMemory keeps the sound that is current: slot 9 ends up
        // with factory sound 109. The stores also move currentMemory and currentFactory, so
        // callers set both afterwards.
        p.loadFactory(100 + slot);
        p.storeMemory(slot);
    }
}

TEST(Memories, StoreAndRecall)
{
    Harness h;
    auto& p = *h.proc;
    p.loadFactory(5);
    // Armed by hand so that the check below can see the store disarm it.
    p.saveArmed = true;
    p.storeMemory(4);
    EXPECT_EQ(p.currentMemory, 4);
    EXPECT_EQ(p.currentFactory, 5);
    EXPECT_FALSE(p.saveArmed);
    EXPECT_EQ(p.memories[4].name, juce::String(factoryName(5)));

    // Editing after the store leaves the memory as stored.
    p.setValue("cutoff", 300.f);
    // A second sound changes the name too, so the recall has to bring back both the name and the
    // cutoff.
    p.loadFactory(6);
    p.recallMemory(4);
    EXPECT_EQ(p.soundName, juce::String(factoryName(5)));
    EXPECT_EQ(p.currentMemory, 4);
    // A store keeps the factory index, but a recall drops it: the sound now comes from the memory.
    EXPECT_EQ(p.currentFactory, -1);
    EXPECT_NE(h.raw("cutoff"), 300.f);
}

TEST(Memories, IgnoresSlotsOutsideTheBankAndEmptySlots)
{
    Harness h;
    auto& p = *h.proc;
    p.saveArmed = true;
    const auto before = p.memories;
    // Slots run from 0 to 15, so 16 is the first one past the end.
    for (int slot : { -1, 16, 1000 })
    {
        p.storeMemory(slot);
        p.recallMemory(slot);
    }
    // A refused store leaves the save armed, and the indices stay at their starting values of -1
    // and 0.
    EXPECT_TRUE(p.saveArmed);
    EXPECT_EQ(p.currentMemory, -1);
    EXPECT_EQ(p.currentFactory, 0);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_TRUE(p.memories[k].state.isEquivalentTo(before[k].state));

    // Slot 7 is in range but empty, so the recall must keep the starting sound instead of loading
    // a blank one.
    p.memories[7] = {};
    p.recallMemory(7);
    EXPECT_EQ(p.currentMemory, -1);
    EXPECT_EQ(p.soundName, "808 Glide Sub");
}

TEST(Memories, StepsThroughMemoriesOrTheFactoryBank)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int> filled;
        int currentMemory, currentFactory, dir;
        int expectedMemory, expectedFactory;
    };
    // A valid factory index takes precedence: with memory 2 and factory 5 current, a step goes to
    // factory 6 and clears the memory. With factory -1 the step looks for the next filled memory,
    // wrapping past 15 or 0. With both at -1 it lands on factory 0 in either direction. The bank's
    // last index is 683.
    const Case cases[] = {
        { "forward wraps to the first memory", { 0, 15 }, 15, -1, 1, 0, -1 },
        { "backward wraps to the last memory", { 0, 15 }, 0, -1, -1, 15, -1 },
        { "empty memories are skipped", { 3, 9 }, 3, -1, 1, 9, -1 },
        { "empty memories are skipped backward", { 3, 9 }, 3, -1, -1, 9, -1 },
        { "the only memory loads again", { 4 }, 4, -1, 1, 4, -1 },
        { "forward from the last factory sound", {}, -1, 683, 1, -1, 0 },
        { "backward from the first factory sound", {}, -1, 0, -1, -1, 683 },
        { "from a file, forward", {}, -1, -1, 1, -1, 0 },
        { "from a file, backward", {}, -1, -1, -1, -1, 0 },
        { "a stored factory sound steps the bank", { 2 }, 2, 5, 1, -1, 6 },
    };
    for (const auto& c : cases)
    {
        Harness h;
        auto& p = *h.proc;
        // Must run before the two assignments below, since its stores overwrite both indices.
        fillOnly(p, c.filled);
        p.currentMemory = c.currentMemory;
        p.currentFactory = c.currentFactory;
        p.stepSound(c.dir);
        EXPECT_EQ(p.currentMemory, c.expectedMemory) << c.what;
        EXPECT_EQ(p.currentFactory, c.expectedFactory) << c.what;
        if (c.expectedMemory >= 0)
            EXPECT_EQ(p.soundName, juce::String(factoryName(100 + c.expectedMemory))) << c.what;
        else
            EXPECT_EQ(p.soundName, juce::String(factoryName(c.expectedFactory))) << c.what;
    }
}

TEST(Memories, SteppingWithNoMemoryFilledDoesNothing)
{
    Harness h;
    auto& p = *h.proc;
    p.loadFactory(12);
    fillOnly(p, {});
    // Memory 6 is current yet empty, as are the others, so the search for a filled slot has to end
    // without a hit and leave everything as it was.
    p.currentMemory = 6;
    p.currentFactory = -1;
    p.stepSound(1);
    EXPECT_EQ(p.currentMemory, 6);
    EXPECT_EQ(p.soundName, juce::String(factoryName(12)));
}

TEST(Memories, ProgramChangesSelectMemoriesThroughTheTimer)
{
    struct Case { int program; bool slotFilled; int expectedMemory; };
    const Case cases[] = {
        { 0, true, 0 },
        { 15, true, 15 },
        { 3, false, -1 }, // an empty memory: the request is dropped
        { 16, true, -1 }, // programs above 15 are ignored
        { 127, true, -1 },
    };
    for (const auto& c : cases)
    {
        Harness h;
        auto& p = *h.proc;
        // The other cases use the sounds that a fresh processor already holds.
        if (!c.slotFilled)
            p.memories[static_cast<size_t>(c.program)] = {};
        h.send(juce::MidiMessage::programChange(1, c.program));
        EXPECT_EQ(p.currentMemory, -1) << "nothing happens before the timer ticks";
        p.timerCallback();
        EXPECT_EQ(p.currentMemory, c.expectedMemory) << c.program;
        if (c.expectedMemory >= 0)
        {
            EXPECT_EQ(p.soundName, p.memories[static_cast<size_t>(c.expectedMemory)].name);
            EXPECT_EQ(p.currentFactory, -1);
        }
        // The request is used up even when its slot was empty, so a later tick does not try it
        // again.
        EXPECT_EQ(p.pendingSlot.load(), -1);
    }
}

TEST(Memories, PendingStepsRunOnTheTimer)
{
    Harness h;
    auto& p = *h.proc;
    p.loadFactory(20);
    // Only the sign counts: 5 moves one sound forward and -2 below moves one back.
    p.pendingStep = 5;
    p.timerCallback();
    EXPECT_EQ(p.currentFactory, 21);
    p.pendingStep = -2;
    p.timerCallback();
    EXPECT_EQ(p.currentFactory, 20);
    // A tick with nothing pending stays at 20, which shows that the previous tick cleared the
    // request.
    p.timerCallback();
    EXPECT_EQ(p.currentFactory, 20);
}

TEST(Memories, SoundFolderIsMadeUnderTheMusicFolder)
{
    // Asking for the folder is enough to have it exist on disk, which the file test below needs
    // before it writes there.
    const auto folder = orx::OrnivaProcessor::userFolder();
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getFileName(), "Sounds");
    EXPECT_EQ(folder.getParentDirectory().getFileName(), "ORNIVA X");
    EXPECT_EQ(folder.getParentDirectory().getParentDirectory().getFileName(), "Kyvelt");
    EXPECT_TRUE(folder.isAChildOf(juce::File::getSpecialLocation(juce::File::userHomeDirectory)));
}

TEST(Memories, SoundFileRoundTrip)
{
    Harness a;
    a.proc->loadFactory(40);
    a.proc->setValue("res", 0.66f);
    a.proc->soundName = "My Sound";
    a.proc->soundCategory = "USER";
    const auto file = orx::OrnivaProcessor::userFolder().getChildFile("My Sound.orniva");
    ASSERT_TRUE(file.replaceWithText(a.proc->captureSoundState().toXmlString()));

    // A second processor has none of the first one's values, so what it shows must have come from
    // the file.
    Harness b;
    // Set to a slot so that the reset to -1 by the file load can be seen.
    b.proc->currentMemory = 3;
    b.proc->loadSoundFile(file);
    EXPECT_EQ(b.proc->soundName, "My Sound");
    EXPECT_FLOAT_EQ(b.raw("res"), 0.66f);
    EXPECT_EQ(b.proc->currentFactory, -1);
    EXPECT_EQ(b.proc->currentMemory, -1);
}

} // namespace
