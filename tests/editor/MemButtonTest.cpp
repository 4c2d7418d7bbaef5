/*
 * Checks what clicks and menu choices on a memory button do to the processor's memories, its
 * current-memory index, the armed save and the controller maps. Tests set the processor's fields
 * directly, act on button 4 through the harness, then read the fields back. A plain click takes
 * effect on a release inside the button: it stores if saving is armed, otherwise it recalls a
 * filled memory and leaves an empty one alone. A popup click opens the menu on the press, and the
 * change waits for the item id passed to `answer`, where 0 means dismissed.
 */
#include "EditorHarness.h"

#include "editor/MenuPresenter.h"
#include "editor/UiText.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;

// Holds copies of the fields the tests compare, so the list stays usable after the menu iterator
// has gone.
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool separator;
};

// Also asserts that no item is ticked, so a caller gets that check without asking for it.
std::vector<Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({ item.itemID, item.text, item.isEnabled, item.isSeparator });
        EXPECT_FALSE(item.isTicked);
    }
    return items;
}

class MemButtonTest : public ::testing::Test
{
protected:
    MemButtonTest()
    {
        // Captures each menu the panel shows and keeps its answer for the test to give.
        orx::menus::setPresenter([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
                                        orx::menus::Result result) {
            shownMenu = menu;
            answer = std::move(result);
        });
    }
    // The lambda writes to members through `this`, so the presenter is replaced before they are
    // destroyed.
    ~MemButtonTest() override { orx::menus::setPresenter({}); }

    // Dereferences the panel's owning pointer, so it must not be called for a button that has been
    // reset.
    orx::MemButton& button(int slot) { return *h.panel().memButtons[static_cast<size_t>(slot)]; }
    orx::MemorySlot& memory(int slot) { return h.proc->memories[static_cast<size_t>(slot)]; }
    float raw(const char* id) { return h.proc->apvts.getRawParameterValue(id)->load(); }

    // The panel answers every memory change by repainting all sixteen buttons.
    bool allButtonsRepainted()
    {
        // Taken once for the whole loop, because a call to repaints() hands over what has gathered
        // since the one before.
        const auto areas = h.repaints();
        for (auto& b : h.panel().memButtons)
            if (h.repaintsOf(*b, areas).isEmpty())
                return false;
        return true;
    }

    EditorHarness h;
    juce::PopupMenu shownMenu;
    orx::menus::Result answer;
};

TEST_F(MemButtonTest, ClickWithSaveArmedStoresTheCurrentSound)
{
    // Emptied first because memory 4 already holds a sound when the harness starts; without this
    // isFilled() would prove nothing.
    memory(4) = {};
    h.proc->soundName = "Stored";
    h.proc->setValue("cutoff", 555.f);
    h.clickCentre(h.panel().saveBtn);
    ASSERT_TRUE(h.panel().saveBtn.lit);
    h.repaints();

    h.clickCentre(button(4));
    EXPECT_TRUE(memory(4).isFilled());
    EXPECT_EQ(memory(4).name, "Stored");
    // Arming lasts for one store: the flag and the lit button both go off, so the next click on
    // the same button recalls.
    EXPECT_FALSE(h.proc->saveArmed);
    EXPECT_FALSE(h.panel().saveBtn.lit);
    EXPECT_EQ(h.proc->currentMemory, 4);
    EXPECT_TRUE(allButtonsRepainted());

    // Recalled later, it brings that sound back and makes the memory current.
    h.proc->setValue("cutoff", 3000.f);
    // Cutoff, factory index and current memory are all moved away first, so each check below can
    // pass only through the recall. A recalled memory also ends any factory selection, hence -1.
    h.proc->currentFactory = 7;
    h.proc->currentMemory = -1;
    h.clickCentre(button(4));
    EXPECT_NEAR(raw("cutoff"), 555.f, 0.01f); // stored as text and read back
    EXPECT_EQ(h.proc->currentMemory, 4);
    EXPECT_EQ(h.proc->currentFactory, -1);
}

TEST_F(MemButtonTest, ClickOnAnEmptyMemoryChangesNothingButStillReports)
{
    memory(4) = {};
    // Another memory is made current, so a switch to slot 4 would show.
    h.proc->currentMemory = 2;
    const float cutoff = raw("cutoff");
    h.repaints();
    h.clickCentre(button(4));
    EXPECT_FALSE(memory(4).isFilled());
    EXPECT_EQ(h.proc->currentMemory, 2);
    EXPECT_EQ(raw("cutoff"), cutoff);
    EXPECT_TRUE(allButtonsRepainted());
}

TEST_F(MemButtonTest, ReleaseOutsideNeitherStoresNorLoads)
{
    memory(4) = {};
    // Armed directly on the processor: a release inside the button would now store, which makes
    // the still empty memory a real result.
    h.proc->saveArmed = true;
    auto& b = button(4);
    h.down(b, { 10.f, 10.f });
    EXPECT_TRUE(b.pressed);
    // x = -30 lies left of the button, so the release that follows counts as outside.
    h.drag(b, { -30.f, 10.f });
    h.up(b, { -30.f, 10.f });
    EXPECT_FALSE(b.pressed);
    EXPECT_FALSE(memory(4).isFilled());
    EXPECT_TRUE(h.proc->saveArmed);
}

TEST_F(MemButtonTest, PopupClickShowsTheMenuWithoutPressing)
{
    // The right button and Ctrl with the left button must both act as a popup click.
    for (const auto& mods : { EditorHarness::right, EditorHarness::ctrlLeft })
    {
        // Reset for each kind of click, so that the second has to open a menu of its own.
        answer = nullptr;
        auto& b = button(4);
        h.down(b, { 10.f, 10.f }, mods);
        EXPECT_FALSE(b.pressed);
        EXPECT_TRUE(answer);
        h.up(b, { 10.f, 10.f }, mods);
        EXPECT_TRUE(memory(4).isFilled()); // nothing recalled or stored by the click itself
    }
}

TEST_F(MemButtonTest, MenuTextsFollowTheMemoryAndItsController)
{
    struct Case
    {
        const char* what;
        bool filled;
        int mappedNoteIndex; // channel index x 128 + note, -1 none
        bool clearEnabled;
        juce::String forgetText;
    };
    const Case cases[] = {
        { "empty, no controller", false, -1, false, "Esquecer o controlador" },
        { "filled, no controller", true, -1, true, "Esquecer o controlador" },
        { "filled, pad C3 on channel 10", true, 9 * 128 + 48, true, "Esquecer o controlador (PAD C3 ch10)" },
    };
    // Each case starts from a cleared controller map, as a mapping left by another case would
    // change the forget text and enable its item.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        h.proc->clearControllerMap();
        if (!c.filled)
            memory(4) = {};
        else
            h.proc->storeMemory(4);
        // The map is indexed by note and holds the slot: 9 * 128 + 48 = 1200 gets 4. Channel index
        // 9 reads as ch10 in the menu, since channels are shown from 1.
        if (c.mappedNoteIndex >= 0)
            h.proc->noteMap[static_cast<size_t>(c.mappedNoteIndex)] = 4;

        const auto items = itemsOf(button(4).menu());
        // Five entries but four ids: the separator takes position 2, so from there on position and
        // id coincide.
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].id, 1);
        EXPECT_EQ(items[0].text, "Guardar o som atual aqui");
        EXPECT_TRUE(items[0].enabled);
        EXPECT_EQ(items[1].id, 2);
        EXPECT_EQ(items[1].text, orx::utf8("Apagar esta memória"));
        EXPECT_EQ(items[1].enabled, c.clearEnabled);
        EXPECT_TRUE(items[2].separator);
        EXPECT_EQ(items[3].id, 3);
        EXPECT_EQ(items[3].text, orx::utf8("Aprender pad / botão do controlador..."));
        EXPECT_TRUE(items[3].enabled);
        EXPECT_EQ(items[4].id, 4);
        EXPECT_EQ(items[4].text, c.forgetText);
        EXPECT_EQ(items[4].enabled, c.mappedNoteIndex >= 0);
    }
}

TEST_F(MemButtonTest, MenuStoresClearsLearnsAndForgets)
{
    auto& b = button(4);
    // Opens the menu with a popup click and answers it. Earlier repaints are discarded just before
    // the answer, so the final check covers the answer alone. A failed ASSERT leaves only this
    // lambda, and the test goes on.
    const auto choose = [&](int item) {
        h.down(b, { 10.f, 10.f }, EditorHarness::right);
        h.up(b, { 10.f, 10.f }, EditorHarness::right);
        ASSERT_TRUE(answer);
        h.repaints();
        answer(item);
        EXPECT_TRUE(allButtonsRepainted()) << item;
    };

    memory(4) = {};
    h.proc->soundName = "Kept";
    choose(1);
    EXPECT_EQ(memory(4).name, "Kept");
    EXPECT_EQ(h.proc->currentMemory, 4);

    choose(2); // the current memory: it stops being current, the sound stays
    EXPECT_FALSE(memory(4).isFilled());
    EXPECT_EQ(memory(4).name, "");
    EXPECT_EQ(h.proc->currentMemory, -1);
    EXPECT_EQ(h.proc->soundName, "Kept");

    h.proc->currentMemory = 7;
    h.proc->storeMemory(4);
    // Set again after storeMemory(4), so that 7 is current at the moment of clearing whatever the
    // store did to the index.
    h.proc->currentMemory = 7;
    choose(2); // another memory is current: it stays so
    EXPECT_EQ(h.proc->currentMemory, 7);

    // Some event is left pending on purpose. Choosing to learn must reset it to -1, or an event
    // from before the choice could be taken for the new controller.
    h.proc->learnEvent = 0x20105;
    choose(3);
    EXPECT_EQ(h.proc->learnTarget.load(), 4);
    EXPECT_EQ(h.proc->learnEvent.load(), -1);

    // One entry in each of the three maps points at slot 4, and all of them must return to -1, the
    // unmapped value.
    h.proc->noteMap[48] = 4;
    h.proc->ccMap[200] = 4;
    h.proc->pcMap[3] = 4;
    h.proc->ccMap[201] = 5;
    choose(4);
    EXPECT_EQ(h.proc->noteMap[48].load(), -1);
    EXPECT_EQ(h.proc->ccMap[200].load(), -1);
    EXPECT_EQ(h.proc->pcMap[3].load(), -1);
    EXPECT_EQ(h.proc->ccMap[201].load(), 5); // another memory's controller stays
    EXPECT_EQ(h.proc->controlLabel(4), "");

    choose(0); // dismissed: nothing but the report
}

TEST_F(MemButtonTest, ALateMenuAnswerAfterTheButtonIsGoneDoesNothing)
{
    memory(4) = {};
    h.down(button(4), { 10.f, 10.f }, EditorHarness::right);
    h.up(button(4), { 10.f, 10.f }, EditorHarness::right);
    ASSERT_TRUE(answer);
    // Destroys the button while its menu is still unanswered. Item 1 would store the current
    // sound, so the memory staying empty shows that the answer was dropped.
    h.panel().memButtons[4].reset();
    answer(1);
    EXPECT_FALSE(memory(4).isFilled());
}

} // namespace
