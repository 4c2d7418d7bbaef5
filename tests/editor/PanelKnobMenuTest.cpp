/*
 * Tests the context menu of the panel's knobs, from the press that opens it to what its answer
 * does. MenuCatcher replaces the menu presenter, so a right click opens nothing and instead leaves
 * the menu, its target and its result callback in the catcher. A test then calls that callback
 * with an item's id, or with a number no item has, and looks at the processor's learn state, its
 * controller maps or the parameter's gestures. Some tests call it late on purpose, when the knob
 * has been rebound or deleted or the whole editor is gone.
 */
#include "editor/EditorHarness.h"

#include "editor/MenuPresenter.h"
#include "processor/ParamTable.h"

#include <gtest/gtest.h>

#include <vector>

using editor_testing::EditorHarness;
using editor_testing::GestureRecorder;

namespace
{

// The parts of a menu item the tests compare, copied out so that a whole menu can be checked
// against a literal list.
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool separator;

    bool operator==(const Item& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && separator == o.separator;
    }
};

// GoogleTest prints values through this operator, so a failed comparison of two menus shows their
// items instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << "{" << item.id << ", \"" << item.text << "\", " << item.enabled << ", " << item.separator << "}";
}

std::vector<Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // next() has to succeed before getItem() may be read, so an empty menu gives an empty vector.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back({ i.itemID, i.text, i.isEnabled, i.isSeparator });
    }
    return items;
}

// First item of a knob menu. MenuCatcher also tells knob menus from others by this text, so it has
// to match the panel's wording exactly.
const juce::String learnText = "Aprender knob do controlador (gire o knob depois)";
const juce::String resetText = "Voltar ao valor original";

// Keeps every menu the panel shows instead of opening it, with its options and result callback.
struct MenuCatcher
{
    MenuCatcher()
    {
        // The presenter keeps this pointer, so the catcher must stay where it was built until its
        // destructor clears the presenter.
        orx::menus::setPresenter([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                        orx::menus::Result result) {
            ++shown;
            // The emptiness check comes first because front() on an empty vector is undefined.
            knobMenus += !itemsOf(menu).empty() && itemsOf(menu).front().text == learnText ? 1 : 0;
            // The parameter hides the member of the same name, hence this->.
            this->menu = menu;
            target = options.getTargetComponent();
            // A new menu overwrites the previous callback; a test that needs two answers copies
            // the first before it clicks again.
            answer = std::move(result);
        });
    }
    ~MenuCatcher() { orx::menus::setPresenter({}); }

    int shown = 0;
    int knobMenus = 0; // of those shown, the knob menus (a memory button has a menu of its own)
    juce::PopupMenu menu;
    juce::Component* target = nullptr;
    orx::menus::Result answer;
};

// Target code of a parameter: 1000 plus its row in the parameter table. Codes 0 to 15 name the
// memories instead.
int codeOf(const char* id) { return 1000 + orx::paramIndex(id); }

class KnobMenu : public ::testing::Test
{
protected:
    // The controller file outlives the test's processor: leave it empty for the next test.
    void TearDown() override { h.proc->clearControllerMap(); }

    // Searches the front panel's knobs and the page's alike; null when none has the id.
    orx::Knob* knobOf(const char* id)
    {
        for (auto* k : panel.knobs)
            if (k->paramId == id)
                return k;
        return nullptr;
    }

    // A page knob, shown, so that presses reach it.
    orx::Knob* shownKnob(const char* id)
    {
        // Pressed only while the page is hidden, so a second call in the same test leaves the page
        // open.
        if (!panel.page->isVisible())
            h.clickCentre(panel.advBtn);
        return knobOf(id);
    }

    // The order counts: panel refers into h, and the catcher, declared last, is destroyed first,
    // which removes its presenter while the harness still exists. After h.editor.reset() panel and
    // any knob pointers dangle.
    EditorHarness h;
    orx::Panel& panel = h.panel();
    MenuCatcher catcher;
};

TEST_F(KnobMenu, ItemsNameTheBoundControllerAndEnableForgetOnlyThen)
{
    const int code = codeOf("dlyfb");
    // The menu is built straight from a code, with no click. Without a binding the forget item is
    // still listed, but disabled and with no controller in its text.
    EXPECT_EQ(itemsOf(panel.knobMenu(code)),
              (std::vector<Item> { { 1, learnText, true, false },
                                   { 2, "Esquecer o controlador", false, false },
                                   { 0, "", true, true },
                                   { 3, resetText, true, false } }));

    h.proc->ccMap[74] = static_cast<int16_t>(code); // controller 74 on channel 1
    EXPECT_EQ(itemsOf(panel.knobMenu(code)),
              (std::vector<Item> { { 1, learnText, true, false },
                                   { 2, "Esquecer o controlador (CC 74 ch1)", true, false },
                                   { 0, "", true, true },
                                   { 3, resetText, true, false } }));
}

TEST_F(KnobMenu, OpensOnARightOrControlClickOnAKnobsSliderAndLeavesNoGestureOpen)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
    };
    const Case cases[] = { { "right", EditorHarness::right }, { "control", EditorHarness::ctrlLeft } };
    auto* k = shownKnob("revsize");
    ASSERT_NE(k, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        catcher.shown = 0;
        const float before = k->param->getValue();
        // Recording starts before the press, so a gesture the slider opens on mouse down is seen
        // and must be matched by an end.
        GestureRecorder rec(k->param);
        h.clickCentre(k->slider, c.mods);
        EXPECT_EQ(catcher.shown, 1);
        // The menu hangs on the knob, not on the slider that took the click.
        EXPECT_EQ(catcher.target, k);
        EXPECT_EQ(itemsOf(catcher.menu).front().text, learnText);
        EXPECT_EQ(rec.count(GestureRecorder::Event::begin), rec.count(GestureRecorder::Event::end)) << rec.kinds();
        EXPECT_EQ(rec.count(GestureRecorder::Event::value), 0) << rec.kinds();
        EXPECT_EQ(k->param->getValue(), before);
    }
}

TEST_F(KnobMenu, NoMenuForOtherPresses)
{
    // On the front panel, the page hidden.
    auto* front = knobOf("cutoff");
    ASSERT_NE(front, nullptr);
    h.clickCentre(front->slider, EditorHarness::left);
    h.click(panel, { 20.f, 1080.f }, EditorHarness::right); // the background beside the wheels
    for (auto& button : panel.memButtons)
        if (button != nullptr)
            h.clickCentre(*button, EditorHarness::right);
    EXPECT_EQ(catcher.knobMenus, 0);

    // On the page.
    auto* k = shownKnob("revsize");
    // Four pixels above the knob's lower edge; the assertion makes sure this press misses the
    // slider.
    const auto labelArea = juce::Point<float>(static_cast<float>(k->getWidth()) / 2.f, k->getHeight() - 4.f);
    ASSERT_FALSE(k->slider.getBounds().toFloat().contains(labelArea));
    h.clickCentre(k->slider, EditorHarness::left);
    h.click(*k, labelArea, EditorHarness::right);
    h.clickCentre(*panel.learnChip, EditorHarness::right);
    h.click(*panel.page, { 7.f, 300.f }, EditorHarness::right);
    EXPECT_EQ(catcher.knobMenus, 0);

    // A knob bound to an id the parameter table does not hold.
    k->bind("nosuchparameter");
    // Without a table row there is no code to learn or forget, so nothing may open. This comes
    // last because the knob has lost its real parameter.
    h.clickCentre(k->slider, EditorHarness::right);
    EXPECT_EQ(catcher.knobMenus, 0);
}

TEST_F(KnobMenu, LearnClearsTheCaughtEventBeforeNamingTheTarget)
{
    auto* k = shownKnob("warmth");
    h.clickCentre(k->slider, EditorHarness::right);
    ASSERT_TRUE(catcher.answer);

    h.proc->startLearn(5);            // another learn pending,
    // A caught event packs kind * 65536 + channel * 256 + number. Here kind 2 is a controller, the
    // channel is the first, counted as 0, and the number is 74, which makes 131146; -1 means
    // nothing caught.
    h.proc->learnEvent = 2 * 65536 + 74; // which has caught a controller already
    const auto before = juce::Time::getMillisecondCounter();
    catcher.answer(orx::Panel::learnItem);

    EXPECT_EQ(h.proc->learnTarget.load(), codeOf("warmth"));
    // Left in place, the old event would bind controller 74 to warmth at the next tick.
    EXPECT_EQ(h.proc->learnEvent.load(), -1);
    EXPECT_GE(h.proc->learnStartMs.load(), before);
    // The processor's tick commits nothing for the new target without a new event.
    h.proc->timerCallback();
    EXPECT_EQ(h.proc->controlLabel(codeOf("warmth")), "");
}

TEST_F(KnobMenu, ForgetRemovesEveryBindingOfTheCodeAndRewritesTheControllerFile)
{
    const int code = codeOf("air");
    const int other = codeOf("warmth");
    h.proc->ccMap[74] = static_cast<int16_t>(code);
    // The index is channel * 128 + number with channels counted from 0, so this is note 60 on
    // channel 2.
    h.proc->noteMap[128 + 60] = static_cast<int16_t>(code);
    h.proc->pcMap[100] = static_cast<int16_t>(code);
    h.proc->ccMap[75] = static_cast<int16_t>(other);
    // Written out first, so the file really holds the three bindings that forgetting must remove
    // from it.
    h.proc->saveControllerMap();

    auto* k = shownKnob("air");
    h.clickCentre(k->slider, EditorHarness::right);
    // The code has three bindings, yet the item names just the controller.
    EXPECT_EQ(itemsOf(catcher.menu)[1].text, "Esquecer o controlador (CC 74 ch1)");
    catcher.answer(orx::Panel::forgetItem);

    EXPECT_EQ(h.proc->ccMap[74].load(), -1);
    EXPECT_EQ(h.proc->noteMap[128 + 60].load(), -1);
    EXPECT_EQ(h.proc->pcMap[100].load(), -1);
    EXPECT_EQ(h.proc->ccMap[75].load(), other);

    // The file on disk says the same.
    std::atomic<int> target { -1 }, event { -1 }, last { -1 }, cc { -1 }, slot { -1 }, step { 0 };
    std::atomic<juce::uint32> start { 0 };
    // A second map with learn state of its own reads the file, so the labels below come from disk
    // and not from the processor's memory.
    orx::ControllerMap reread({ target, event, start, last, cc, slot, step });
    reread.read(orx::OrnivaProcessor::controllerFile());
    EXPECT_EQ(reread.label(code), "");
    EXPECT_EQ(reread.label(other), "CC 75 ch1");
}

TEST_F(KnobMenu, ResetIsOneGestureToTheDefaultEvenAtTheDefault)
{
    auto* k = shownKnob("revsize");
    auto* parameter = k->param;
    const float def = parameter->getDefaultValue();
    struct Case
    {
        const char* what;
        float start;
    };
    // The first start is kept well away from the default: a default of 0.3 starts at 0.9, one of
    // 0.5 or more at 0.1.
    const Case cases[] = { { "away from the default", def < 0.5f ? 0.9f : 0.1f }, { "at the default", def } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        parameter->setValueNotifyingHost(c.start);
        h.clickCentre(k->slider, EditorHarness::right);
        // Created after the click, so only the answer's own events are recorded: begin, value,
        // end. The value is expected even when the parameter already sits at its default.
        GestureRecorder rec(parameter);
        catcher.answer(orx::Panel::resetItem);
        EXPECT_EQ(rec.kinds(), "b v e");
        EXPECT_EQ(rec.events[1].normalised, def);
        EXPECT_EQ(parameter->getValue(), def);
        EXPECT_EQ(k->slider.getValue(), parameter->convertFrom0to1(def));
    }
}

TEST_F(KnobMenu, ASlotKnobReboundWhileItsMenuIsOpen)
{
    auto* k = shownKnob("motrate");
    auto* first = k->param;
    auto* second = h.proc->apvts.getParameter("windtone");

    // Two menus are opened under the same binding, and both are answered only after bind has moved
    // the knob to another parameter.
    h.clickCentre(k->slider, EditorHarness::right);
    auto learnAnswer = catcher.answer;
    h.clickCentre(k->slider, EditorHarness::right);
    auto resetAnswer = catcher.answer;
    k->bind("windtone");

    // Learn keeps the code of the parameter the knob had as the menu opened...
    learnAnswer(orx::Panel::learnItem);
    EXPECT_EQ(h.proc->learnTarget.load(), codeOf("motrate"));
    h.proc->cancelLearn();

    // ...and reset acts on the parameter it has now.
    first->setValueNotifyingHost(0.9f);
    second->setValueNotifyingHost(0.9f);
    GestureRecorder firstRec(first), secondRec(second);
    resetAnswer(orx::Panel::resetItem);
    EXPECT_TRUE(firstRec.events.empty()) << firstRec.kinds();
    EXPECT_EQ(secondRec.kinds(), "b v e");
    EXPECT_EQ(second->getValue(), second->getDefaultValue());
}

TEST_F(KnobMenu, DismissedOrUnknownResultsDoNothing)
{
    auto* k = shownKnob("revsize");
    // A binding and a value of 0.9 are put in place so that a forget or a reset run by mistake
    // would show.
    h.proc->ccMap[74] = static_cast<int16_t>(codeOf("revsize"));
    k->param->setValueNotifyingHost(0.9f);
    h.clickCentre(k->slider, EditorHarness::right);
    GestureRecorder rec(k->param);
    // 0 is a dismissed menu; 4, 99 and -1 match none of the item ids 1 to 3.
    for (const int result : { 0, 4, 99, -1 })
        catcher.answer(result);
    EXPECT_TRUE(rec.events.empty()) << rec.kinds();
    EXPECT_EQ(h.proc->learnTarget.load(), -1);
    EXPECT_EQ(h.proc->ccMap[74].load(), codeOf("revsize"));
}

TEST_F(KnobMenu, AResultAfterTheKnobOrThePanelIsGoneDoesNothing)
{
    auto* k = shownKnob("rvsfb");
    auto* parameter = k->param;
    parameter->setValueNotifyingHost(0.9f);
    h.clickCentre(k->slider, EditorHarness::right);
    auto answerForGoneKnob = catcher.answer;
    // removeObject also deletes the knob, so k must not be used from here on; the parameter lives
    // on in the processor.
    panel.knobs.removeObject(k);

    GestureRecorder rec(parameter);
    answerForGoneKnob(orx::Panel::resetItem);
    EXPECT_TRUE(rec.events.empty()) << rec.kinds();
    EXPECT_EQ(parameter->getValue(), 0.9f);

    auto* other = knobOf("rvsmix");
    h.clickCentre(other->slider, EditorHarness::right);
    auto answerForGonePanel = catcher.answer;
    h.editor.reset();
    // Learning acts on the processor, which is still alive, so the callback itself has to notice
    // that the panel is gone.
    answerForGonePanel(orx::Panel::learnItem);
    EXPECT_EQ(h.proc->learnTarget.load(), -1);
}

} // namespace
