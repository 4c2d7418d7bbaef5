/*
 * Checks that editor widgets ask for a repaint on refresh only when something they show has
 * changed. Each test first refreshes a widget until it settles, then changes one value at a time
 * and compares the repaint answer with the expected one.
 */
#include "EditorHarness.h"
#include "PanelTestParts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using editor_testing::EditorHarness;

class WidgetRefreshTest : public ::testing::Test
{
protected:
    // Runs one refresh of c and tells whether it asked for a repaint.
    template <typename Widget>
    bool refreshRepaints(Widget& c)
    {
        // Drops the repaints recorded so far, so that only those caused by the refresh count.
        h.repaints();
        c.refresh();
        return !h.repaintsOf(c, h.repaints()).isEmpty();
    }

    // Must stay declared before panel and proc, which are initialised from it.
    EditorHarness h;
    orx::Panel& panel = h.panel();
    orx::OrnivaProcessor& proc = *h.proc;
};

TEST_F(WidgetRefreshTest, MatrixRowRepaintsWhenItsSlotChanges)
{
    ASSERT_EQ(panel.frontRows.size(), 4);
    auto& row = *panel.frontRows[2]; // slot 3
    proc.setValue("m3src", 0.f);
    proc.setValue("m3dst", 0.f);
    proc.setValue("m3amt", 0.5f);
    EXPECT_TRUE(refreshRepaints(row));
    EXPECT_FALSE(refreshRepaints(row));

    struct Case
    {
        const char* id;
        float value;
        bool repaints;
    };
    const Case cases[] = {
        { "m3amt", 0.5009f, false }, // within the amount threshold
        { "m3amt", 0.502f, true },
        { "m3src", 4.f, true },
        { "m3dst", 9.f, true },
        { "m2amt", -1.f, false }, // another slot
    };
    // The cases build on each other: 0.5009 is 0.0009 from the settled 0.5, while the next value,
    // 0.502, is 0.002 from it.
    for (const auto& c : cases)
    {
        proc.setValue(c.id, c.value);
        EXPECT_EQ(refreshRepaints(row), c.repaints) << c.id << " " << c.value;
    }
    EXPECT_EQ(row.lastSrc, 4);
    EXPECT_EQ(row.lastDst, 9);
}

TEST_F(WidgetRefreshTest, StepGridRepaintsWhenWhatItShowsChanges)
{
    // A grid of its own on the panel: the ADVANCED page's grid repaints nothing while it hides.
    orx::StepGrid grid(proc);
    panel.addAndMakeVisible(grid);
    grid.setBounds(190, 608, 1300, 144);
    {
        const juce::SpinLock::ScopedLockType lock(proc.seqLock);
        proc.steps.fill({});
    }
    EXPECT_TRUE(refreshRepaints(grid));
    EXPECT_FALSE(refreshRepaints(grid));

    struct Case
    {
        const char* change;
        std::function<void(kyv::SeqStep&)> edit;
        bool repaints;
    };
    const Case cases[] = {
        { "pitch", [](kyv::SeqStep& s) { s.semis = -3; }, true },
        { "level", [](kyv::SeqStep& s) { s.vel = 0.5f; }, true },
        { "level within the same hundredth", [](kyv::SeqStep& s) { s.vel = 0.505f; }, false },
        { "rest", [](kyv::SeqStep& s) { s.rest = true; }, true },
        { "tie", [](kyv::SeqStep& s) { s.tie = true; }, true },
        { "gate, which the grid does not show", [](kyv::SeqStep& s) { s.gate = 1.f; }, false },
    };
    for (const auto& c : cases)
    {
        {
            // The inner block releases the lock before the refresh; a juce::SpinLock is not
            // re-entrant, so a refresh taking it on this thread would hang.
            const juce::SpinLock::ScopedLockType lock(proc.seqLock);
            c.edit(proc.steps[63]);
        }
        EXPECT_EQ(refreshRepaints(grid), c.repaints) << c.change;
    }

    // Page and length change without any step edit, so refresh has to notice them by themselves.
    grid.page = 2;
    EXPECT_TRUE(refreshRepaints(grid));
    proc.setValue("seqlen", 33.f);
    EXPECT_TRUE(refreshRepaints(grid));
    EXPECT_FALSE(refreshRepaints(grid));
    // The panel does not own this local grid, which ends with the test.
    panel.removeChildComponent(&grid);
}

} // namespace
