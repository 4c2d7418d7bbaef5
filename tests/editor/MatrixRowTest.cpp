/*
 * Drives a modulation matrix row with simulated mouse input and checks what reaches the
 * processor's parameters, what the row remembers and when it repaints. The fixture installs a
 * presenter that keeps the menu and its result callback, so a test presses, releases, then calls
 * `answer` with an item id. Ids are one above the choice index, and 0 means the menu was
 * dismissed. Parameter traffic is read as a string from GestureRecorder: "b" for begin, "v" for a
 * value, "e" for end. The drag and double-click tests set a parameter directly and call refresh()
 * before the gesture, so that the row starts from that value.
 */
#include "EditorHarness.h"

#include "editor/MenuPresenter.h"
#include "processor/ParamTable.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

class MatrixRowTest : public ::testing::Test
{
protected:
    MatrixRowTest()
    {
        orx::menus::setPresenter([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
                                        orx::menus::Result result) {
            shownMenu = menu;
            answer = std::move(result);
        });
        // A row 300 wide on the panel, for slot 3 (index 2), besides the panel's own 272-wide rows.
        h.panel().addAndMakeVisible(wide);
        wide.setBounds(100, 100, 300, 25);
    }
    // The presenter outlives this object and its lambda holds `this`, so it is replaced before the
    // members it writes to are destroyed.
    ~MatrixRowTest() override { orx::menus::setPresenter({}); }

    float raw(const juce::String& id) { return h.proc->apvts.getRawParameterValue(id)->load(); }
    juce::RangedAudioParameter* param(const juce::String& id) { return h.proc->apvts.getParameter(id); }

    // Counts by walking the iterator, which stays on the top level of the menu unless told to go
    // into submenus.
    int menuSize() const
    {
        int n = 0;
        for (juce::PopupMenu::MenuItemIterator it(shownMenu); it.next();)
            ++n;
        return n;
    }

    // Declared before `wide`, whose constructor needs the processor; members are destroyed in
    // reverse order, so the row goes before the processor it refers to.
    EditorHarness h;
    // Index 2 drives the parameters m3src, m3dst and m3amt.
    orx::MatrixRow wide { *h.proc, 2 };
    juce::PopupMenu shownMenu;
    orx::menus::Result answer;
};

// The three zones split at thirds of (width - 12), the destination 6 pixels wider.
TEST_F(MatrixRowTest, APressOpensTheZoneUnderIt)
{
    enum Zone { source, destination, amount };
    struct Case
    {
        bool front; // a 272-wide front row, else the 300-wide one
        float x;
        Zone zone;
    };
    // At 300 wide a third is (300 - 12) / 3 = 96, so the destination runs from 96 to 96 + 96 + 6 =
    // 198. At 272 wide a third is 86.67 and the amount begins at 179.33, which is why the
    // front-row positions sit just either side of those fractions.
    const Case cases[] = {
        { false, 0.f, source },         { false, 95.f, source },      { false, 96.f, destination },
        { false, 197.f, destination },  { false, 198.f, amount },     { false, 299.f, amount },
        { true, 86.6f, source },        { true, 86.7f, destination }, { true, 179.3f, destination },
        { true, 179.4f, amount },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.front ? "front " : "wide ") + juce::String(c.x));
        auto& row = c.front ? *h.panel().frontRows[0] : wide;
        // Cleared for each case, so that a menu left from the previous press cannot pass for this
        // one's.
        answer = nullptr;
        shownMenu = {};
        h.down(row, { c.x, 12.f });
        // The amount zone starts a drag on the press itself, while the other two open a menu
        // instead.
        EXPECT_EQ(row.dragging, c.zone == amount);
        EXPECT_EQ(answer != nullptr, c.zone != amount);
        if (c.zone != amount)
            EXPECT_EQ(menuSize(), c.zone == source ? orx::modSrcNames().size() : orx::modDstNames().size());
        h.up(row, { c.x, 12.f });
        EXPECT_FALSE(row.dragging);
    }
}

TEST_F(MatrixRowTest, DraggingTheAmountMovesItByWidthAndShift)
{
    struct Case
    {
        float start;
        float dx;
        juce::ModifierKeys mods;
        float expected;
    };
    const auto shift = EditorHarness::left.withFlags(juce::ModifierKeys::shiftModifier);
    // The change is whole pixels / 48, times 0.2 with Shift, then clamped to -1..1. So 0.5 + 60 /
    // 48 = 1.75 is held at 1, and -0.5 - 90 / 48 = -2.375 at -1.
    const Case cases[] = {
        { 0.f, 48.f, EditorHarness::left, 1.f },   // half a third adds 1.0
        { 0.f, 48.f, shift, 0.2f },                // Shift: 0.2
        { 0.f, -24.f, EditorHarness::left, -0.5f },
        { 0.5f, 60.f, EditorHarness::left, 1.f },  // held at the ends
        { -0.5f, -90.f, EditorHarness::left, -1.f },
        { 0.f, 4.4f, EditorHarness::left, 4.f / 48.f }, // whole pixels
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start) + " by " + juce::String(c.dx));
        h.proc->setValue("m3amt", c.start);
        wide.refresh();
        // Past 198, so inside the amount zone of the wide row.
        const juce::Point<float> from(240.f, 12.f);
        // Attached after the start value is set, which keeps that write out of the recorded
        // events.
        GestureRecorder rec(param("m3amt"));
        h.down(wide, from, c.mods);
        // The 5 pixels downwards must not count: the expected values follow from dx alone.
        h.drag(wide, from + juce::Point<float>(c.dx, 5.f), c.mods);
        h.up(wide, from + juce::Point<float>(c.dx, 5.f), c.mods);
        EXPECT_NEAR(raw("m3amt"), c.expected, 1e-5f); // through the parameter's 0..1
        EXPECT_EQ(rec.kinds(), "b v e");
    }
}

// The editor closing under a drag of the amount: the host still gets the end of the gesture.
TEST_F(MatrixRowTest, ADragOpenWhenTheRowGoesEndsItsGesture)
{
    auto& row = *h.panel().frontRows[0];
    GestureRecorder rec(param("m1amt"));
    h.down(row, { 240.f, 12.f });
    h.drag(row, { 250.f, 12.f });
    ASSERT_EQ(rec.kinds(), "b v");
    // Destroys the row with no mouse release sent, so the closing "e" has to come from the
    // teardown.
    h.editor.reset();
    EXPECT_EQ(rec.kinds(), "b v e");
}

TEST_F(MatrixRowTest, DoubleClickResetsTheAmountInsideOneGesture)
{
    h.proc->setValue("m3amt", -0.6f);
    wide.refresh();
    GestureRecorder rec(param("m3amt"));
    h.doubleClick(wide, { 250.f, 12.f });
    EXPECT_EQ(raw("m3amt"), 0.f);
    // The first begin and end enclose no value; the reset is the single write, inside the second
    // pair.
    EXPECT_EQ(rec.kinds(), "b e b v e");
    EXPECT_EQ(wide.lastAmt, 0.f); // shown at once
}

TEST_F(MatrixRowTest, ChoosingASourceGivesAnUntouchedSlotAnAmount)
{
    struct Case
    {
        float amountBefore;
        int item;
        float amountAfter;
    };
    // An amount this close to zero counts as untouched: 0 and 0.0005 both become 0.35, while -0.5
    // is kept. Item 1 writes source 0, the value already there, and the amount is still filled in.
    const Case cases[] = { { 0.f, 2, 0.35f }, { 0.0005f, 1, 0.35f }, { -0.5f, 2, -0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amountBefore);
        h.proc->setValue("m3amt", c.amountBefore);
        h.proc->setValue("m3src", 0.f);
        GestureRecorder source(param("m3src"));
        GestureRecorder amount(param("m3amt"));
        h.down(wide, { 10.f, 12.f });
        h.up(wide, { 10.f, 12.f });
        ASSERT_TRUE(answer);
        answer(c.item);
        EXPECT_EQ(raw("m3src"), static_cast<float>(c.item - 1));
        EXPECT_NEAR(raw("m3amt"), c.amountAfter, 1e-6f); // through the parameter's 0..1
        EXPECT_EQ(source.kinds(), "b v e");
        // The default amount arrives as a bare value change, outside any gesture of its own.
        EXPECT_EQ(amount.kinds(), c.amountBefore == c.amountAfter ? "" : "v");
        EXPECT_NEAR(wide.lastAmt, c.amountAfter, 1e-6f);
    }
}

TEST_F(MatrixRowTest, MenusTickTheCurrentChoice)
{
    // Choice 9 carries item id 10, the one expected to be ticked.
    h.proc->setValue("m3dst", 9.f); // CUTOFF
    h.down(wide, { 150.f, 12.f });
    h.up(wide, { 150.f, 12.f });
    int ticked = -1, items = 0;
    for (juce::PopupMenu::MenuItemIterator it(shownMenu); it.next(); ++items)
    {
        const auto& item = it.getItem();
        EXPECT_EQ(item.text, orx::modDstNames()[item.itemID - 1]);
        if (item.isTicked)
            ticked = item.itemID;
    }
    EXPECT_EQ(items, 18);
    EXPECT_EQ(ticked, 10);

    answer(0); // dismissed: nothing written
    EXPECT_EQ(raw("m3dst"), 9.f);
}

TEST_F(MatrixRowTest, RefreshRepaintsOnlyWhenTheSlotChanged)
{
    h.proc->setValue("m3amt", 0.5f);
    wide.refresh();
    // Discards the repaints gathered so far, so the next call reports those of the second refresh.
    h.repaints();
    // A change of 0.0005 is too small to cause a repaint.
    h.proc->setValue("m3amt", 0.5005f); // within the threshold
    wide.refresh();
    EXPECT_TRUE(h.repaintsOf(wide, h.repaints()).isEmpty());
    h.proc->setValue("m3src", 3.f);
    wide.refresh();
    EXPECT_FALSE(h.repaintsOf(wide, h.repaints()).isEmpty());
    EXPECT_EQ(wide.lastSrc, 3);
}

TEST_F(MatrixRowTest, ALateMenuAnswerAfterTheRowIsGoneDoesNothing)
{
    auto* row = h.panel().frontRows[0];
    h.down(*row, { 10.f, 12.f });
    h.up(*row, { 10.f, 12.f });
    ASSERT_TRUE(answer);
    // `row` dangles from here on, so the outcome is read from the parameter. Had the answer been
    // taken, item 3 would have set m1src to 2.
    h.clickCentre(*h.panel().pageChip); // the front rows are made anew
    answer(3);
    EXPECT_EQ(raw("m1src"), 0.f);
}

} // namespace
