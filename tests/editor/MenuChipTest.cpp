/*
 * Checks the chips that show a choice parameter as a prefix plus the current choice and open a
 * menu of its choices when clicked. A test gets a chip from the panel, clicks it, then calls the
 * captured `answer` with an item id. A positive id writes choice id - 1 inside one gesture and
 * updates the text, while 0 or a negative id changes nothing. A parameter changed from elsewhere
 * shows in the chip after refresh().
 */
#include "EditorHarness.h"

#include "editor/MenuPresenter.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
};

// Keeps the menu's order, so position i in the list can be compared with choice i.
std::vector<Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.text, item.isEnabled, item.isTicked});
    }
    return items;
}

class MenuChipTest : public ::testing::Test
{
protected:
    MenuChipTest()
    {
        // Keeps each menu the panel shows, and its answer for the test to give.
        orx::menus::setPresenter(
            [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, orx::menus::Result result) {
                // Counted so that a test can also prove that no menu was opened.
                ++shown;
                shownMenu = menu;
                target = options.getTargetComponent();
                answer = std::move(result);
            });
    }
    // Replaced before the members go, because the lambda writes to them through `this`.
    ~MenuChipTest() override { orx::menus::setPresenter({}); }

    orx::MenuChip& chipFor(const char* id, const char* prefix)
    {
        auto* chip = h.panel().menuChip(id, prefix);
        // Gives the chip a known size, so that a click at its centre lands on it. The panel owns
        // the chip, and the reference is valid until the panel removes it.
        chip->setBounds(900, 450, 140, 25);
        return *chip;
    }

    float raw(const char* id) { return h.proc->apvts.getRawParameterValue(id)->load(); }

    EditorHarness h;
    int shown = 0;
    juce::PopupMenu shownMenu;
    juce::Component* target = nullptr;
    orx::menus::Result answer;
};

TEST_F(MenuChipTest, ClickOffersEveryChoiceWithTheCurrentOneTicked)
{
    h.proc->setValue("chorus", 2.f);
    auto& chip = chipFor("chorus", "CHORUS ");
    h.clickCentre(chip);
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(target, &chip);
    const auto items = itemsOf(shownMenu);
    ASSERT_EQ(items.size(), 4u);
    const char* names[] = {"OFF", "I", "II", "I+II"};
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Ids start at 1 because 0 is the result of a dismissed menu: choice 2, "II", has id 3.
        EXPECT_EQ(items[i].id, static_cast<int>(i) + 1);
        EXPECT_EQ(items[i].text, names[i]);
        EXPECT_TRUE(items[i].enabled);
        EXPECT_EQ(items[i].ticked, i == 2) << i;
    }
}

TEST_F(MenuChipTest, ResultWritesItsChoiceInAGestureAndRefreshesTheText)
{
    struct Case
    {
        const char* what;
        int result;
        const char* gestures;
        float value;
        const char* text;
    };
    // The cases share one chip and build on each other. Starting from 6, the first two leave it
    // alone and result 10 writes 9; giving 10 again still makes a full gesture although the value
    // stays the same.
    const Case cases[] = {
        {"dismissed", 0, "", 6.f, "DELAY 1/8D"},
        {"a negative result", -1, "", 6.f, "DELAY 1/8D"},
        {"another choice", 10, "b v e", 9.f, "DELAY 1/4D"},
        {"the ticked choice again", 10, "b v e", 9.f, "DELAY 1/4D"},
        {"the first choice", 1, "b v e", 0.f, "DELAY 1/32"},
    };
    h.proc->setValue("dlytime", 6.f);
    auto& chip = chipFor("dlytime", "DELAY ");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        h.clickCentre(chip);
        ASSERT_TRUE(answer != nullptr);
        // Attached after the click, so it records what the answer does and nothing from the
        // opening of the menu.
        GestureRecorder rec(h.proc->apvts.getParameter("dlytime"));
        answer(c.result);
        EXPECT_EQ(rec.kinds(), c.gestures);
        EXPECT_EQ(raw("dlytime"), c.value);
        EXPECT_EQ(chip.text, c.text);
    }
}

TEST_F(MenuChipTest, RefreshShowsPrefixAndChoiceAndRepaintsOnlyOnChange)
{
    h.proc->setValue("wheeldst", 0.f);
    auto& chip = chipFor("wheeldst", "MOD WHEEL: ");
    EXPECT_EQ(chip.text, "MOD WHEEL: VIBRATO");
    // Drops the repaints caused by creating and placing the chip, so the next check sees those of
    // refresh() alone.
    h.repaints();
    chip.refresh();
    EXPECT_TRUE(h.repaintsOf(chip, h.repaints()).isEmpty());

    h.proc->setValue("wheeldst", 4.f);
    EXPECT_EQ(chip.text, "MOD WHEEL: VIBRATO") << "the chip follows on refresh only";
    chip.refresh();
    EXPECT_EQ(chip.text, "MOD WHEEL: GROWL");
    EXPECT_FALSE(h.repaintsOf(chip, h.repaints()).isEmpty());
}

TEST_F(MenuChipTest, NonChoiceOrMissingParameterOpensNoMenu)
{
    // Cutoff is not a choice parameter, so there is nothing to list and the click does nothing.
    auto& onFloat = chipFor("cutoff", "CUTOFF ");
    h.clickCentre(onFloat);
    EXPECT_EQ(shown, 0);

    auto& missing = chipFor("nosuchparameter", "NONE ");
    // Without a parameter even the prefix is left out, both at creation and after refresh().
    EXPECT_EQ(missing.text, "");
    h.clickCentre(missing);
    EXPECT_EQ(shown, 0);
    missing.refresh();
    EXPECT_EQ(missing.text, "");
}

TEST_F(MenuChipTest, PopupClickOpensNoMenu)
{
    auto& chip = chipFor("chorus", "CHORUS ");
    h.clickCentre(chip, EditorHarness::right);
    h.clickCentre(chip, EditorHarness::ctrlLeft);
    EXPECT_EQ(shown, 0);
}

TEST_F(MenuChipTest, ResultAfterTheChipIsGoneDoesNothing)
{
    h.proc->setValue("chorus", 1.f);
    auto& chip = chipFor("chorus", "CHORUS ");
    h.clickCentre(chip);
    ASSERT_TRUE(answer != nullptr);
    // `chip` must not be used after this. Item 4 would write choice 3, so the value staying at 1
    // with no events recorded shows that the answer was dropped.
    h.panel().menuChips.removeObject(&chip);
    GestureRecorder rec(h.proc->apvts.getParameter("chorus"));
    answer(4);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(raw("chorus"), 1.f);
}

} // namespace
