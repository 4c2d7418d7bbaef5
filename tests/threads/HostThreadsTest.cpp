// A host that restores states and changes programs from a thread of its own (an LV2 host always
// does), while the message thread runs the processor's timer (memories and sound steps asked for
// by MIDI), the user stores memories and renames the sound, and the open editor refreshes and
// paints; and the audio thread plays all along. Under the thread sanitizer (build-tsan/) any data
// race between them fails the run; here it must finish, and leave one whole, readable state.
#include "editor/EditorHarness.h"
#include "support/PlayingThread.h"

#include "factory/FactoryBank.h"
#include "processor/PluginState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace editor_testing;

constexpr int hostCalls = 48;
constexpr int destroyedInstances = 6;
// The parameter state's timer runs at 10 Hz: this is long enough for it to come due.
constexpr int parameterTimerDueMs = 150;
constexpr int maxMessageRounds = 100000; // a bound, far beyond what the host's calls need

// States a host saved earlier: a few factory sounds, each with memories stored from it, and one
// the plug-in cannot read (said on the LCD; the instance holds work by then, so it keeps its own).
std::vector<juce::MemoryBlock> savedStates(orx::OrnivaProcessor& proc)
{
    std::vector<juce::MemoryBlock> states;
    for (const int program : { 12, 305, 640 })
    {
        proc.setCurrentProgram(program);
        proc.storeMemory(program % orx::numMemories);
        proc.setValue("cutoff", 400.f + static_cast<float>(program));
        states.emplace_back();
        proc.getStateInformation(states.back());
    }
    // Cut in half, its length field still the whole's: the XML ends in the middle.
    states.emplace_back(states.front().getData(), states.front().getSize() / 2);
    return states;
}

// A host's listener: counts the plug-in's notices of a change to its state.
struct NoticeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++notices;
    }
    std::atomic<int> notices { 0 };
};

TEST(HostThreads, AHostRestoringStatesBesideTheTimerTheEditorAndTheAudio)
{
    EditorHarness h;
    auto& proc = *h.proc;
    const auto states = savedStates(proc);
    const auto programs = proc.getNumPrograms();
    NoticeCounter hostListener;
    proc.addListener(&hostListener);

    testing_support::PlayingThread audio(proc, testRate, testBlock);
    std::atomic<int> calls { 0 };
    std::thread host([&] {
        juce::MemoryBlock state;
        for (int i = 0; i < hostCalls; ++i, ++calls)
            switch (i % 4)
            {
                case 0:
                {
                    const auto& saved = states[static_cast<size_t>(i / 4) % states.size()];
                    proc.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                    break;
                }
                case 1: proc.setCurrentProgram((i * 37) % programs); break;
                case 2:
                    // Whatever ran beside it, the state given is one whole document.
                    proc.getStateInformation(state);
                    EXPECT_TRUE(orx::pluginstate::readBlob(state.getData(), static_cast<int>(state.getSize()))
                                    .getChildWithName("SOUND")
                                    .isValid());
                    break;
                default:
                {
                    // A factory sound or none: never a value taken while another thread wrote it.
                    const int program = proc.getCurrentProgram();
                    EXPECT_TRUE(program >= -1 && program < programs) << program;
                    break;
                }
            }
    });

    // The message thread's own work, interleaved with dispatching, which is where a host's call
    // from another thread gets its turn.
    int round = 0;
    for (; calls.load() < hostCalls && round < maxMessageRounds; ++round)
    {
        proc.pendingSlot = round % orx::numMemories; // memory changes by MIDI, taken by the timer
        if (round % 5 == 0)
            proc.pendingStep = 1;
        proc.timerCallback();
        if (round % 7 == 0)
            proc.storeMemory((round / 7) % orx::numMemories);
        if (round % 11 == 0)
            proc.soundName = "Renamed " + juce::String(round);
        h.tick();
        h.editor->createComponentSnapshot(h.editor->getLocalBounds(), true, 0.25f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    host.join();
    audio.stop();

    EXPECT_EQ(calls.load(), hostCalls);
    EXPECT_EQ(audio.nonFiniteSamples(), 0);
    juce::MemoryBlock last;
    proc.getStateInformation(last);
    const auto document = orx::pluginstate::readBlob(last.getData(), static_cast<int>(last.getSize()));
    EXPECT_TRUE(document.getChildWithName("SOUND").isValid());
    // The timer told the host of the message thread's changes, beside the host's own calls.
    EXPECT_GT(hostListener.notices.load(), 0);
    proc.removeListener(&hostListener);
}

// A host destroying the plug-in on its own thread (an LV2 host frees its instances where it likes)
// while the toolkit's message thread runs the instance's timers. The destruction's first step waits
// for the message thread, which is held back here until every timer of the instance is due: the
// timers then run the moment the message thread is let go, while the instance is being taken
// apart, with every parameter moved just before. Under the thread sanitizer, any of them touching
// what is being destroyed fails the run.
TEST(HostThreads, AHostDestroyingThePluginWhileTheMessageThreadRunsItsTimers)
{
    const juce::ScopedJuceInitialiser_GUI toolkit; // this thread is the message thread
    for (int i = 0; i < destroyedInstances; ++i)
    {
        auto proc = std::make_unique<orx::OrnivaProcessor>();
        // Timers that came due while it was being made run now, so that the destruction's
        // message is the first in the queue.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(parameterTimerDueMs);
        std::atomic<bool> destroyed { false };
        std::thread host([&] {
            // Every parameter moved last: the parameter state's timer then has all of them to
            // copy into its tree.
            for (auto* parameter : proc->getParameters())
                parameter->setValueNotifyingHost(1.f - parameter->getValue());
            proc.reset();
            destroyed = true;
        });
        juce::Thread::sleep(parameterTimerDueMs);
        for (int round = 0; ! destroyed.load() && round < maxMessageRounds; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        host.join();
        EXPECT_TRUE(destroyed.load());
    }
}

} // namespace
