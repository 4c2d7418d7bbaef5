// Replays the inputs the fuzzers kept (tools/fuzz/corpus: the inputs that reached new code, and
// the shapes that once hung or crashed the readers) through the real readers. Each must finish at
// once and leave a processor that still plays cleanly.

#include "ProcessorHarness.h"
#include "support/RunsWithin.h"

#include "processor/ControllerMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace
{
using namespace processor_testing;
using namespace std::chrono_literals;

// Lists the files directly inside the target's folder, not those in subfolders.
juce::Array<juce::File> corpus(const char* target)
{
    const auto folder = juce::File(ORNIVA_SOURCE_DIR).getChildFile("tools/fuzz/corpus").getChildFile(target);
    return folder.findChildFiles(juce::File::findFiles, false);
}

void replay(const char* target, const std::function<void(const juce::File&)>& read)
{
    const auto inputs = corpus(target);
    // At least four inputs are required, so a missing or emptied folder fails here instead of
    // passing with nothing replayed.
    ASSERT_GT(inputs.size(), 3) << target;
    // The five seconds apply to each input separately, and its path tells which one ran over.
    for (const auto& input : inputs)
        testing_support::runsWithin(5s, input.getFullPathName().toRawUTF8(), [&] { read(input); });
}

// Plays a three-note chord for a tenth of a second; a NaN or an infinity in the output fails the
// check.
void expectCleanPlay(Harness& h)
{
    juce::MidiBuffer chord;
    for (int key : { 48, 60, 67 })
        chord.addEvent(juce::MidiMessage::noteOn(1, key, 0.9f), 0);
    for (float s : h.render(0.1, chord))
        ASSERT_TRUE(std::isfinite(s));
}

TEST(FuzzCorpus, StateBlobs)
{
    // One processor takes all the blobs in turn, so each is read on top of what the previous one
    // left, and the play check at the end covers the sum.
    Harness h;
    replay("state", [&](const juce::File& input) {
        juce::MemoryBlock blob;
        input.loadFileAsData(blob);
        h.proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    });
    expectCleanPlay(h);
}

TEST(FuzzCorpus, SoundFiles)
{
    Harness h;
    replay("sound", [&](const juce::File& input) { h.proc->loadSoundFile(input); });
    expectCleanPlay(h);
}

TEST(FuzzCorpus, ControllerFiles)
{
    // Atomics cannot be copied, so the map refers to these variables; they are declared before it
    // in order to outlive it.
    std::atomic<int> learnTarget { -1 }, learnEvent { -1 }, lastLearnTarget { -1 }, lastCcParam { -1 };
    std::atomic<int> pendingSlot { -1 }, pendingStep { 0 };
    std::atomic<juce::uint32> learnStartMs { 0 };
    orx::ControllerMap map({ learnTarget, learnEvent, learnStartMs, lastLearnTarget, lastCcParam, pendingSlot,
                             pendingStep });
    replay("controller", [&](const juce::File& input) {
        // Emptied first, so that the entries checked below come from this input alone.
        map.clear();
        map.read(input);
        // Whatever the file held, a slot may end up only unassigned (-1) or with a valid target.
        for (const auto* table : { &map.noteMap, &map.ccMap, &map.pcMap })
            for (const auto& entry : *table)
                ASSERT_TRUE(entry.load() == -1 || orx::target::isValid(entry.load()));
    });
}

} // namespace
