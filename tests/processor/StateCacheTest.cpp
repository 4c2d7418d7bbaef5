// The state a host is given is kept and handed out again while nothing changed: whatever the
// user, the host or MIDI changes, the next state must be exactly the one built from scratch.

#include "ProcessorHarness.h"

#include "processor/PluginState.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace processor_testing;

struct Change
{
    const char* what;
    std::function<void(Harness&)> apply;
    std::function<void(Harness&)> setUp = [](Harness&) {}; // before the first state is asked for
};

// Memory 7 replaced by a sound whose first parameter has this value.
void memoryWithFirstValue(Harness& h, float value)
{
    orx::sounddoc::Contents sound;
    sound.name = "Tiny";
    sound.values[0] = value;
    h.proc->memories[7].state = orx::sounddoc::make(sound);
}

void stepVelocity(Harness& h, float velocity)
{
    const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
    h.proc->steps[3].vel = velocity;
}

const Change changes[] = {
    { "a parameter from the panel", [](Harness& h) { h.proc->setValue("cutoff", 321.f); } },
    { "a parameter automated by the host",
      [](Harness& h) { h.proc->getParameters()[40]->setValueNotifyingHost(0.123f); } },
    { "a step",
      [](Harness& h) {
          const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
          h.proc->steps[17].semis = 5;
      } },
    { "the chord",
      [](Harness& h) {
          const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
          h.proc->chordIntervals = { 0, 4, 7, 11 };
      } },
    { "the sound's name", [](Harness& h) { h.proc->soundName = "Renamed"; } },
    { "the sound's category", [](Harness& h) { h.proc->soundCategory = "LEAD"; } },
    { "a memory stored", [](Harness& h) { h.proc->storeMemory(3); } },
    { "a memory cleared", [](Harness& h) { h.proc->memories[5] = {}; } },
    { "a memory renamed only", [](Harness& h) { h.proc->memories[6].name = "Other"; } },
    { "a memory replaced by an equal copy",
      [](Harness& h) { h.proc->memories[7].state = h.proc->memories[7].state.createCopy(); } },
    { "the current memory", [](Harness& h) { h.proc->currentMemory = 9; } },
    { "a factory sound loaded", [](Harness& h) { h.proc->setCurrentProgram(300); } },
    { "a sound stepped to", [](Harness& h) { h.proc->stepSound(-1); } },
    // Equal within a tolerance, or equal as numbers, but written as other texts.
    { "a memory replaced by one less than 1e-16 apart", [](Harness& h) { memoryWithFirstValue(h, 0.f); },
      [](Harness& h) { memoryWithFirstValue(h, 1e-30f); } },
    { "a step's velocity from 0 to -0", [](Harness& h) { stepVelocity(h, -0.f); },
      [](Harness& h) { stepVelocity(h, 0.f); } },
    { "a memory recalled by MIDI",
      [](Harness& h) {
          h.proc->pendingSlot = 2;
          h.proc->timerCallback();
      } },
};

TEST(StateCache, EveryChangeGivesTheStateBuiltFromScratch)
{
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        Harness h;
        change.setUp(h);
        const auto before = stateOf(*h.proc);
        EXPECT_EQ(before, builtFromScratch(*h.proc));
        EXPECT_EQ(stateOf(*h.proc), before) << "asked again with nothing changed";

        change.apply(h);
        const auto after = stateOf(*h.proc);
        EXPECT_EQ(after, builtFromScratch(*h.proc));
    }
}

// A state restored and asked for again gives back what was restored, whatever came before.
TEST(StateCache, ARestoredStateIsGivenBack)
{
    Harness source, target;
    source.proc->setCurrentProgram(77);
    source.proc->storeMemory(0);
    const auto saved = stateOf(*source.proc);

    stateOf(*target.proc);
    target.proc->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(stateOf(*target.proc), saved);
    EXPECT_EQ(stateOf(*target.proc), builtFromScratch(*target.proc));
}

// Every instance starts alike, and a new one is given the state its first sibling wrote.
TEST(StateCache, NewInstancesShareTheirStartUpState)
{
    Harness first;
    const auto startUp = stateOf(*first.proc);
    first.proc->setValue("res", 0.5f); // the first instance moves on; its start-up state stays shared

    Harness second;
    EXPECT_EQ(stateOf(*second.proc), startUp);
    EXPECT_EQ(builtFromScratch(*second.proc), startUp);
}

} // namespace
