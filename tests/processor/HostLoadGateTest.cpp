// What a host's wrapper hears from the processor: a user's change at once, and a sound the host
// itself asked for (program change, state restore) only after it, on the next audio block, with
// the values the parameters have by then.

#include "ProcessorHarness.h"
#include "support/AllocationCounter.h"

#include "processor/ParamTable.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace
{
using namespace processor_testing;

constexpr int gloryPad = 116; // a factory sound whose cutoff is 3294.5 Hz

int row(const char* id)
{
    const auto& table = orx::defs();
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String(table[i].id) == id)
            return static_cast<int>(i);
    return -1;
}

// A host's wrapper as it listens to the processor: every value it hears, in order. Its list has
// room for everything a few loads announce, so that hearing allocates nothing.
struct HostWrapper : juce::AudioProcessorListener
{
    HostWrapper() { heard.reserve(4 * orx::numParams); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard lock(mutex);
        heard.push_back({ index, value });
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<std::pair<int, float>> taken()
    {
        const std::lock_guard lock(mutex);
        auto copy = heard;
        heard.clear();
        return copy;
    }

    std::mutex mutex;
    std::vector<std::pair<int, float>> heard;
    int gestures = 0;
};

float normalised(orx::OrnivaProcessor& p, int index) { return p.getParameters()[index]->getValue(); }

// A saved session: the factory sound with its cutoff turned down.
juce::MemoryBlock gloryPadTurnedDown()
{
    Harness saved;
    saved.proc->setCurrentProgram(gloryPad);
    saved.proc->setValue("cutoff", 91.46f);
    juce::MemoryBlock state;
    saved.proc->getStateInformation(state);
    return state;
}

class HostLoadGateTest : public ::testing::Test
{
protected:
    HostLoadGateTest() { p.addListener(&host); }
    ~HostLoadGateTest() override { p.removeListener(&host); }

    // A block the host plays, or one it hands over while it has the plug-in bypassed.
    void block(bool bypassed = false)
    {
        juce::MidiBuffer midi;
        if (bypassed)
            h.proc->processBlockBypassed(h.buffer, midi);
        else
            h.proc->processBlock(h.buffer, midi);
    }

    Harness h;
    orx::OrnivaProcessor& p = *h.proc;
    HostWrapper host;
};

TEST_F(HostLoadGateTest, TheHostHearsAUsersChangesAtOnce)
{
    p.setValue("cutoff", 500.f);
    auto heard = host.taken();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, row("cutoff"));
    EXPECT_EQ(heard[0].second, normalised(p, row("cutoff")));

    // A sound stepped to from the panel or a controller is the user's: the host hears every
    // value that changed as the load sets it.
    p.stepSound(1);
    EXPECT_GT(host.taken().size(), 10u);

    // A gesture passes too.
    p.getParameters()[row("res")]->beginChangeGesture();
    p.getParameters()[row("res")]->endChangeGesture();
    EXPECT_EQ(host.gestures, 1);
}

TEST_F(HostLoadGateTest, AProgramChangeIsHeardOnTheNextBlockWithTheValuesItLoaded)
{
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE(bypassed ? "bypassed" : "playing");
        p.setCurrentProgram(bypassed ? 3 : 0);
        block();
        host.taken();

        p.setCurrentProgram(gloryPad);
        EXPECT_TRUE(host.taken().empty()) << "nothing is announced while the host loads";

        block(bypassed);
        auto heard = host.taken();
        ASSERT_FALSE(heard.empty());
        std::map<int, float> last;
        for (const auto& [index, value] : heard)
        {
            EXPECT_EQ(last.count(index), 0u) << "parameter " << index << " heard twice";
            last[index] = value;
        }
        for (const auto& [index, value] : last)
            EXPECT_EQ(value, normalised(p, index)) << orx::defs()[static_cast<size_t>(index)].id;
        EXPECT_EQ(last.count(row("cutoff")), 1u);
        EXPECT_EQ(h.raw("cutoff"), 3294.5f);

        block(bypassed);
        EXPECT_TRUE(host.taken().empty()) << "announced once";
    }
}

// A host reopening a session sets the program it remembers first, then restores the state it
// saved: the host hears only the restored values, never the program's.
TEST_F(HostLoadGateTest, AStateRestoredAfterAProgramChangeIsWhatTheHostHears)
{
    const auto saved = gloryPadTurnedDown();
    p.setCurrentProgram(gloryPad);
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_TRUE(host.taken().empty());

    block();
    float cutoffHeard = -1.f;
    for (const auto& [index, value] : host.taken())
        if (index == row("cutoff"))
            cutoffHeard = value;
    // Through the normalised range and back: the restored value to within float steps.
    EXPECT_NEAR(h.raw("cutoff"), 91.46f, 0.001f);
    EXPECT_EQ(cutoffHeard, normalised(p, row("cutoff")));
}

TEST_F(HostLoadGateTest, AnnouncingAllocatesNothingAndARemovedListenerHearsNothing)
{
    p.setValue("cutoff", 700.f); // lets the toolkit set up its listener lists
    block();
    p.setCurrentProgram(gloryPad);
    {
        testing_support::AllocationCounter counter;
        block();
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_FALSE(host.taken().empty());

    p.removeListener(&host);
    p.setValue("cutoff", 300.f);
    p.setCurrentProgram(3);
    block();
    EXPECT_TRUE(host.taken().empty());
    p.addListener(&host); // for the fixture's removal
}

} // namespace
