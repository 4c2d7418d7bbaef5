// Accents typed with the keyboard's dead keys into the save dialog's name field: real key events
// sent to the X server under each keyboard layout, so that they reach the field through the
// toolkit's own key handling as a keyboard's do.
#include "EditorHarness.h"
#include "ScreenFocus.h"

#include "editor/UiText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using editor_testing::EditorHarness;
using orx::utf8;

// Generous: the text is there as soon as the toolkit has handled the keys, unless the machine is
// very busy.
constexpr int keysHandledLimitMs = 15000;

class DeadKeysTest : public ::testing::Test
{
protected:
    // A screen of its own: a keyboard layout is the whole display's, and the other test programs
    // share theirs. The toolkit opens its display with the first window, after this.
    static void SetUpTestSuite()
    {
        static const testing_support::PrivateScreen ownScreen(1920, 1200);
        screen = ownScreen.displayName();
        if (!screen.empty())
            setenv("DISPLAY", screen.c_str(), 1);
        // A desktop session's locale: the toolkit reads a key's text in it.
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    static bool run(const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start(command, 0) && process.waitForProcessToFinish(keysHandledLimitMs)
               && process.getExitCode() == 0;
    }

    // The X server forgets a layout when its last client leaves, so this is set while the
    // toolkit's connection is open.
    static bool setLayout(const juce::String& layout)
    {
        juce::StringArray command { "setxkbmap", "-display", juce::String(screen) };
        command.addTokens(layout, false);
        return run(command);
    }

    static bool pressKeys(const juce::StringArray& keys)
    {
        juce::StringArray command { "xdotool", "key", "--delay", "20" };
        command.addArray(keys);
        return run(command);
    }

    // A click of the left button in the middle of the field, which lies after a short text.
    static bool click(juce::TextEditor& field)
    {
        auto* window = field.getTopLevelComponent();
        const auto middle = window->getLocalPoint(&field, field.getLocalBounds().getCentre()).toDouble()
                            * window->getPeer()->getPlatformScaleFactor();
        const juce::String windowId(reinterpret_cast<juce::pointer_sized_int>(window->getWindowHandle()));
        return run({ "xdotool", "mousemove", "--window", windowId, juce::String(juce::roundToInt(middle.x)),
                     juce::String(juce::roundToInt(middle.y)), "click", "1" });
    }

    // Presses a row's keys in order, with a click in the field where the row says "click".
    static bool typeInto(juce::TextEditor& field, const juce::String& row)
    {
        juce::StringArray keys;
        const auto pressKeysSoFar = [&keys] {
            const bool pressed = keys.isEmpty() || pressKeys(keys);
            keys.clear();
            return pressed;
        };
        for (const auto& token : juce::StringArray::fromTokens(row, false))
        {
            if (token != clickToken)
                keys.add(token);
            else if (!pressKeysSoFar() || !click(field))
                return false;
        }
        return pressKeysSoFar();
    }

    // Lets the toolkit handle events until the field holds the text, or the limit passes; a
    // little longer once it does, so that a character arriving late is seen too.
    static void waitForText(juce::TextEditor& field, const juce::String& text)
    {
        const auto limit = juce::Time::getMillisecondCounter() + keysHandledLimitMs;
        while (field.getText() != text && juce::Time::getMillisecondCounter() < limit)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    }

    static inline std::string screen;
    static constexpr const char* clickToken = "click";
};

TEST_F(DeadKeysTest, AccentsTypedWithDeadKeysLandOnTheirLetters)
{
    ASSERT_FALSE(screen.empty()) << "Xvfb did not start";
    EditorHarness h;

    // The save dialog on the screen, with its name field focused. Its window is found on this
    // screen: a layout set here reaches the toolkit, and no other program's display.
    const auto dialog = h.panel().saveDialog();
    auto* field = dialog->getTextEditor("name");
    ASSERT_NE(field, nullptr);
    dialog->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    dialog->setVisible(true);
    field->grabKeyboardFocus();
    const auto limit = juce::Time::getMillisecondCounter() + keysHandledLimitMs;
    bool focused = false;
    while (!focused && juce::Time::getMillisecondCounter() < limit)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        focused = field->hasKeyboardFocus(false) && dialog->getPeer()->isFocused();
        if (!focused)
            editor_testing::focusWindowOnScreen(screen, dialog->getWindowHandle());
    }
    ASSERT_TRUE(focused);

    // The keys as xdotool names them (the keysyms of the layout, Shift pressed for a capital or a
    // second level) with "click" for a click in the field, and what the field must hold after
    // them; the clipboard holds a row's pasted text, if it has one.
    const struct
    {
        const char* layout;
        const char* keys;
        const char* text;
        const char* pasted = nullptr;
    } cases[] = {
        { "br", "P dead_tilde a o space d e space L dead_acute o space ccedilla", "Pão de Ló ç" },
        { "br", "A ccedilla dead_tilde a o", "Ação" },
        { "br", "V o c dead_circumflex e", "Você" },
        { "br", "dead_acute A g u a", "Água" },
        { "br", "dead_grave A q u e l a", "Àquela" },
        { "br", "L i n g dead_diaeresis u i ccedilla a", "Lingüiça" },
        { "br", "dead_tilde space", "~" },                             // a space: the accent alone
        { "br", "dead_tilde dead_tilde n", "~n" },                     // the accent twice: the same
        { "br", "dead_tilde s dead_acute a", "~sá" },                  // a consonant: both
        { "br", "ISO_Level3_Shift+dead_tilde a dead_tilde a", "~aã" }, // AltGr: the spacing tilde
        // A waiting accent: Backspace takes just the accent; a key or a click that edits or moves
        // drops it; a paste goes in as it is.
        { "br", "X dead_tilde BackSpace a", "Xa" },
        { "br", "X dead_tilde Left a", "aX" },
        { "br", "X dead_tilde click a", "Xa" },
        { "br", "X dead_tilde ctrl+a a", "a" },
        { "br", "X dead_tilde ctrl+v", "Xv", "v" },
        { "br", "X dead_tilde shift+Insert", "Xb", "b" },
        { "pt", "P dead_tilde a o space d e space L dead_acute o", "Pão de Ló" },
        { "pt", "A ccedilla dead_tilde a o", "Ação" },
        { "pt", "V o c dead_circumflex e", "Você" },
        { "pt", "dead_acute A g u a", "Água" },
        { "pt", "dead_grave A q u e l a", "Àquela" },
        { "pt", "dead_tilde space dead_acute t", "~'t" },
        { "us", "asciitilde a", "~a" }, // a spacing tilde with its own key
        { "us", "apostrophe s space asciicircum e", "'s ^e" },
        { "us -variant intl", "dead_tilde a", "ã" },
        { "us -variant intl", "dead_acute c dead_acute space dead_diaeresis u", "ç'ü" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.layout) + ": " + c.keys);
        ASSERT_TRUE(setLayout(c.layout));
        field->setText({});
        if (c.pasted != nullptr)
            juce::SystemClipboard::copyTextToClipboard(utf8(c.pasted));
        ASSERT_TRUE(typeInto(*field, c.keys));
        waitForText(*field, utf8(c.text));
        EXPECT_EQ(field->getText(), utf8(c.text));

        // What the field shows is what is saved.
        h.panel().saveDialogResult(1, *dialog);
        EXPECT_EQ(h.proc->soundName, utf8(c.text));
    }
    EditorHarness::snapshot(*dialog, "DeadKeysNameField");
}

} // namespace
