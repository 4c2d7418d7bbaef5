#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using editor_testing::EditorHarness;

// A grid 640 x 144 on the panel (columns 40 wide): pitch above y 92, the level lane to 110, the
// rest/tie lane below.
class StepGridTest : public ::testing::Test
{
protected:
    StepGridTest()
    {
        h.panel().addAndMakeVisible(grid);
        grid.setBounds(100, 100, 640, 144);
    }

    kyv::SeqStep step(int index)
    {
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        return h.proc->steps[static_cast<size_t>(index)];
    }

    void setStep(int index, kyv::SeqStep s)
    {
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        h.proc->steps[static_cast<size_t>(index)] = s;
    }

    EditorHarness h;
    orx::StepGrid grid { *h.proc };
};

TEST_F(StepGridTest, ThePressHeightChoosesTheZone)
{
    struct Case
    {
        float y;
        int zone;
    };
    const Case cases[] = { { 0.f, orx::StepGrid::pitchZone },   { 91.9f, orx::StepGrid::pitchZone },
                           { 92.f, orx::StepGrid::levelZone },  { 109.9f, orx::StepGrid::levelZone },
                           { 110.f, orx::StepGrid::laneZone },  { 143.f, orx::StepGrid::laneZone } };
    for (const auto& c : cases)
    {
        h.click(grid, { 100.f, c.y });
        EXPECT_EQ(grid.zone, c.zone) << c.y;
        EXPECT_EQ(grid.column, 2) << c.y;
    }
}

TEST_F(StepGridTest, ColumnsFollowThePageAndStayInside)
{
    struct Case
    {
        int page;
        float x;
        int column;
        int step;
    };
    const Case cases[] = { { 0, 0.f, 0, 0 }, { 0, 39.9f, 0, 0 }, { 0, 40.f, 1, 1 }, { 0, 639.f, 15, 15 },
                           { 2, 40.f, 1, 33 }, { 3, 639.f, 15, 63 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.page) + " at " + juce::String(c.x));
        grid.page = c.page;
        setStep(c.step, {});
        h.click(grid, { c.x, 130.f }); // the lane: the step becomes tied
        EXPECT_EQ(grid.column, c.column);
        EXPECT_TRUE(step(c.step).tie);
    }
}

TEST_F(StepGridTest, TheLaneCyclesNormalTieRest)
{
    const juce::Point<float> lane(60.f, 120.f);
    h.click(grid, lane);
    EXPECT_TRUE(step(1).tie);
    EXPECT_FALSE(step(1).rest);
    h.click(grid, lane);
    EXPECT_FALSE(step(1).tie);
    EXPECT_TRUE(step(1).rest);
    h.click(grid, lane);
    EXPECT_FALSE(step(1).tie);
    EXPECT_FALSE(step(1).rest);
}

TEST_F(StepGridTest, ALevelClickSetsTheLevelAcrossTheColumn)
{
    struct Case
    {
        float x;
        float level;
    };
    const Case cases[] = { { 80.f, 0.05f }, { 81.f, 0.05f }, { 90.f, 0.25f }, { 100.f, 0.5f }, { 119.9f, 0.9975f } };
    for (const auto& c : cases)
    {
        h.click(grid, { c.x, 100.f });
        EXPECT_NEAR(step(2).vel, c.level, 1e-5f) << c.x; // a float division of pixels
    }
}

TEST_F(StepGridTest, DraggingTheLevelMovesItByColumnWidths)
{
    setStep(4, { 0, 0.5f, 0.6f, false, false });
    h.down(grid, { 180.f, 100.f }); // the middle of column 4: 0.5
    h.drag(grid, { 190.2f, 100.f });
    EXPECT_NEAR(step(4).vel, 0.75f, 1e-5f);
    h.drag(grid, { 500.f, 100.f }); // far into other columns: still step 4, held at 1
    EXPECT_EQ(step(4).vel, 1.f);
    EXPECT_EQ(step(5).vel, kyv::SeqStep {}.vel);
    h.drag(grid, { 0.f, 100.f });
    EXPECT_EQ(step(4).vel, 0.05f);
    h.up(grid, { 0.f, 100.f });
}

TEST_F(StepGridTest, DraggingThePitchMovesItBySemitones)
{
    struct Case
    {
        int before;
        float dy;
        int after;
    };
    const Case cases[] = {
        { 0, -10.f, 6 },   // 5/3 pixels a semitone, up is higher
        { 0, 10.f, -6 },
        { 0, -0.4f, 0 },   // whole pixels, then whole semitones
        { 0, -0.8f, 1 },
        { 20, -20.f, 24 }, // held at two octaves
        { -20, 30.f, -24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.before) + " by " + juce::String(c.dy));
        setStep(3, { c.before, 0.85f, 0.6f, true, false });
        h.down(grid, { 140.f, 50.f });
        EXPECT_FALSE(step(3).rest); // touching the pitch un-rests the step
        h.drag(grid, { 140.f, 50.f + c.dy });
        h.up(grid, { 140.f, 50.f + c.dy });
        EXPECT_EQ(step(3).semis, c.after);
        EXPECT_EQ(step(3).gate, 0.6f); // the grid never edits the gate
    }
}

TEST_F(StepGridTest, DoubleClickingThePitchResetsIt)
{
    setStep(0, { 7, 0.85f, 0.6f, true, false });
    h.doubleClick(grid, { 20.f, 40.f });
    EXPECT_EQ(step(0).semis, 0);
    EXPECT_FALSE(step(0).rest);
    EXPECT_EQ(grid.semisAtDown, 0);
}

// The grid waits for the step lock: an edit made while the audio side holds it lands on the
// step as it is once the lock is free.
TEST_F(StepGridTest, EditsWaitForTheStepLock)
{
    std::atomic<bool> held { false };
    std::thread holder([&] {
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        h.proc->steps[0].tie = true;
    });
    while (!held)
        std::this_thread::yield();
    h.click(grid, { 20.f, 120.f }); // tie -> rest, as seen after the holder's write
    holder.join();
    EXPECT_TRUE(step(0).rest);
    EXPECT_FALSE(step(0).tie);
}

TEST_F(StepGridTest, ChangesShowAtTheNextRefreshOnly)
{
    grid.refresh();
    h.repaints();
    h.click(grid, { 20.f, 120.f });
    EXPECT_TRUE(h.repaintsOf(grid, h.repaints()).isEmpty());
    grid.refresh();
    EXPECT_FALSE(h.repaintsOf(grid, h.repaints()).isEmpty());
    grid.refresh(); // nothing new
    EXPECT_TRUE(h.repaintsOf(grid, h.repaints()).isEmpty());

    // The gate is not shown: changing it repaints nothing.
    {
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        h.proc->steps[0].gate = 0.2f;
    }
    grid.refresh();
    EXPECT_TRUE(h.repaintsOf(grid, h.repaints()).isEmpty());
    h.proc->setValue("seqlen", 32.f);
    grid.refresh();
    EXPECT_FALSE(h.repaintsOf(grid, h.repaints()).isEmpty());
}

} // namespace
