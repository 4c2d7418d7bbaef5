/*
 * Builds rows of choice chips on the panel and checks three things: what a click writes to the
 * parameter, which chip is lit for a value, and where the chips are placed. Value and chip are
 * tied by the row's offset, in both directions. Placement has two modes, equal widths on one line
 * or natural widths that wrap, and the mode has to be set before the layout runs.
 */
#include "EditorHarness.h"

#include "editor/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

class ChoiceChipsTest : public ::testing::Test
{
protected:
    juce::String litChips(const orx::ChoiceChips& row)
    {
        juce::String s;
        for (const auto* chip : row.chips)
            s << (chip->lit ? "x" : ".");
        return s;
    }

    // The wrapping row's chip width for a label: its width in the panel's bold font, whole units,
    // at least 18, plus 12.
    static int wrapWidth(const juce::String& label)
    {
        // The cast drops the fraction: a text 25.8 wide gives 25 + 12 = 37, and one 10 wide is
        // raised to 18 and gives 30.
        return juce::jmax(18, static_cast<int>(orx::Fonts::bold(15.f, 0.04f).getStringWidthFloat(label))) + 12;
    }

    EditorHarness h;
};

TEST_F(ChoiceChipsTest, ClickWritesOffsetPlusIndexInAGestureAndLightsThatChip)
{
    struct Case
    {
        const char* id;
        juce::StringArray labels;
        int offset;
        int chip;
        float written;
        const char* lit;
    };
    // With offset 1, chip 2 writes 3 and chip 0 writes 1; with offset 0 the value written is the
    // index itself.
    const Case cases[] = {
        {"arpoct", {"1", "2", "3", "4"}, 1, 2, 3.f, "..x."},
        {"arpoct", {"1", "2", "3", "4"}, 1, 0, 1.f, "x..."},
        {"lfo1wave", {"SIN", "TRI", "SAW", "SQR", "S&H"}, 0, 4, 4.f, "....x"},
        {"ftype", {"LADDER", "JUPITER", "JUNO", "LP", "HP", "BP"}, 0, 1, 1.f, ".x...."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " chip " + juce::String(c.chip));
        auto* row = h.panel().choice(c.id, c.labels, c.offset);
        row->setBounds(300, 420, 400, 25);
        row->equalWidths = true;
        // setBounds laid the row out before equalWidths was set, so the layout has to be run again
        // by hand.
        row->resized();
        GestureRecorder rec(h.proc->apvts.getParameter(c.id));
        h.clickCentre(*row->chips[c.chip]);
        EXPECT_EQ(rec.kinds(), "b v e");
        EXPECT_EQ(h.proc->apvts.getRawParameterValue(c.id)->load(), c.written);
        EXPECT_EQ(litChips(*row), c.lit);
    }
}

TEST_F(ChoiceChipsTest, LightsFollowTheRoundedValueAtCreationAndRepaintOnlyChangedChips)
{
    // Value 4 less the offset 1 is index 3, the last chip; in the shifted row, with offset 0, the
    // same 4 points past its two chips.
    h.proc->setValue("arpoct", 4.f);
    auto* row = h.panel().choice("arpoct", {"1", "2", "3", "4"}, 1);
    row->setBounds(300, 420, 400, 25);
    EXPECT_EQ(litChips(*row), "...x");

    // A value outside the row lights nothing.
    auto* shifted = h.panel().choice("arpoct", {"A", "B"}, 0);
    EXPECT_EQ(litChips(*shifted), "..");

    row->equalWidths = true;
    row->resized();
    // This result is dropped, so that the areas fetched later belong to the change of value and
    // not to the layout.
    h.repaints();
    // The light moves from index 3 to index 1; chips 0 and 2 stay dark and must not repaint.
    h.proc->setValue("arpoct", 2.f);
    row->updateLit();
    EXPECT_EQ(litChips(*row), ".x..");
    const auto areas = h.repaints();
    EXPECT_TRUE(h.repaintsOf(*row->chips[0], areas).isEmpty());
    EXPECT_FALSE(h.repaintsOf(*row->chips[1], areas).isEmpty());
    EXPECT_TRUE(h.repaintsOf(*row->chips[2], areas).isEmpty());
    EXPECT_FALSE(h.repaintsOf(*row->chips[3], areas).isEmpty());
}

TEST_F(ChoiceChipsTest, EqualWidthRowSharesTheWidthWithFourUnitGaps)
{
    struct Case
    {
        int chips;
        int width;
        int chipHeight;
        std::vector<int> xs;
        int chipWidth;
    };
    // The gaps come off first and the division drops the remainder: six chips in 250 share 250 -
    // 20 = 230, so each is 38 wide at steps of 42, and the last ends at 248.
    const Case cases[] = {
        {4, 100, 25, {0, 26, 52, 78}, 22},
        {3, 100, 24, {0, 34, 68}, 30},
        {6, 250, 25, {0, 42, 84, 126, 168, 210}, 38},
        {1, 57, 25, {0}, 57},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.chips) + " in " + juce::String(c.width));
        juce::StringArray labels;
        for (int i = 0; i < c.chips; ++i)
            labels.add(juce::String(i + 1));
        auto* row = h.panel().choice("lfo1wave", labels, 0);
        row->equalWidths = true;
        row->chipHeight = c.chipHeight;
        row->setBounds(0, 0, c.width, 60);
        for (int k = 0; k < c.chips; ++k)
            EXPECT_EQ(row->chips[k]->getBounds(),
                      juce::Rectangle<int>(c.xs[static_cast<size_t>(k)], 0, c.chipWidth, c.chipHeight))
                << "chip " << k;
    }
}

TEST_F(ChoiceChipsTest, WrappingRowStartsANewLineWhenAChipDoesNotFit)
{
    // Five chips of one width w, 5 apart: three fit in 3w + 10.
    const juce::StringArray labels {"SAW", "SAW", "SAW", "SAW", "SAW"};
    const int w = wrapWidth("SAW");

    struct Case
    {
        const char* what;
        int width;
        std::vector<int> lines; // the line each chip lands on
    };
    // Three chips need 3w plus two gaps of 5. With one unit less only two fit, which spreads the
    // five over lines of 2, 2 and 1.
    const Case cases[] = {
        {"three fit exactly", 3 * w + 10, {0, 0, 0, 1, 1}},
        {"one unit short of three", 3 * w + 9, {0, 0, 1, 1, 2}},
        {"all on one line", 5 * w + 20, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* row = h.panel().choice("lfo1wave", labels, 0);
        row->setBounds(0, 0, c.width, 100);
        int x = 0;
        for (int k = 0; k < labels.size(); ++k)
        {
            const int line = c.lines[static_cast<size_t>(k)];
            if (k > 0 && line != c.lines[static_cast<size_t>(k - 1)])
                x = 0;
            // Lines are 30 apart: the chip height of 25 plus a gap of 5.
            EXPECT_EQ(row->chips[k]->getBounds(), juce::Rectangle<int>(x, line * 30, w, 25)) << "chip " << k;
            x += w + 5;
        }
    }
}

TEST_F(ChoiceChipsTest, WrappingRowKeepsAWideFirstChipOnTheFirstLineAndShortLabelsAt18)
{
    auto* row = h.panel().choice("arpoct", {"A VERY LONG CHOICE NAME", "I", "II"}, 1);
    row->chipHeight = 24;
    row->setBounds(0, 0, 40, 100);
    EXPECT_EQ(row->chips[0]->getBounds(), juce::Rectangle<int>(0, 0, wrapWidth("A VERY LONG CHOICE NAME"), 24));
    EXPECT_GT(row->chips[0]->getWidth(), 40);
    EXPECT_EQ(wrapWidth("I"), 30);
    // Nothing fits beside the wide chip, so this one starts a line at 24 + 5 = 29. The next would
    // need at least 30 + 5 + 30 = 65 of the 40 units, so it goes to 58.
    EXPECT_EQ(row->chips[1]->getBounds(), juce::Rectangle<int>(0, 29, 30, 24));
    EXPECT_EQ(row->chips[2]->getBounds(), juce::Rectangle<int>(0, 58, wrapWidth("II"), 24));
}

} // namespace
