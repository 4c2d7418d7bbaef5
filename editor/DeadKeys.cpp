// The toolkit declares its X display, its lock and Xlib's types only for a file that asks before
// it first includes the toolkit's headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/DeadKeys.h"

#include "editor/UiText.h"

#include <array>
#include <deque>
#include <optional>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlibint.h> // xEvent, XESetWireToEvent
 #include <dlfcn.h>
#endif

namespace orx
{
namespace
{
// The keysyms of the dead keys the table composes (X's own values, the same on every layout).
namespace deadKey
{
constexpr unsigned long grave = 0xfe50;
constexpr unsigned long acute = 0xfe51;
constexpr unsigned long circumflex = 0xfe52;
constexpr unsigned long tilde = 0xfe53;
constexpr unsigned long diaeresis = 0xfe57;
constexpr unsigned long cedilla = 0xfe5b;
} // namespace deadKey

// Each accent: its dead key, what it gives alone (after a space, or before a letter it does not
// combine with: the desktop's compose table gives the apostrophe and the double quote for the
// acute and the diaeresis, the only way to type them on US-international), the letters it
// combines with, and at the same places the letters they make. The acute makes "ç" from "c", as
// the Brazilian desktop does.
struct Accent
{
    unsigned long key;
    const char* alone;
    const char* letters;
    const char* accented;
};

const std::array<Accent, 6> accents { {
    { deadKey::acute, "'", "aeiouyAEIOUYcCnNsSzZlLrR", "áéíóúýÁÉÍÓÚÝçÇńŃśŚźŹĺĹŕŔ" },
    { deadKey::grave, "`", "aeiouAEIOU", "àèìòùÀÈÌÒÙ" },
    { deadKey::circumflex, "^", "aeiouAEIOUcCgGhHjJsSwWyY", "âêîôûÂÊÎÔÛĉĈĝĜĥĤĵĴŝŜŵŴŷŶ" },
    { deadKey::tilde, "~", "aonAONiIuU", "ãõñÃÕÑĩĨũŨ" },
    { deadKey::diaeresis, "\"", "aeiouyAEIOUY", "äëïöüÿÄËÏÖÜŸ" },
    { deadKey::cedilla, "¸", "cCsStTgGkKlLnNrR", "çÇşŞţŢģĢķĶļĻņŅŗŖ" },
} };

int accentOf(unsigned long keysym)
{
    for (size_t row = 0; row < accents.size(); ++row)
        if (accents[row].key == keysym)
            return static_cast<int>(row);
    return -1;
}

juce::String alone(int row) { return utf8(accents[static_cast<size_t>(row)].alone); }

// What an accent waiting for its letter gives with the character typed after it.
juce::String accented(int row, juce::juce_wchar typed)
{
    if (typed == ' ')
        return alone(row);
    const auto& accent = accents[static_cast<size_t>(row)];
    const int at = juce::String(accent.letters).indexOfChar(typed);
    return at >= 0 ? juce::String::charToString(utf8(accent.accented)[at])
                   : alone(row) + juce::String::charToString(typed);
}

// The character a keysym stands for: Latin-1 keysyms are their code, the others that name a
// character are 0x01000000 above it. 0 for the rest.
juce::juce_wchar characterOf(unsigned long keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<juce::juce_wchar>(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        return static_cast<juce::juce_wchar>(keysym - 0x01000000);
    return 0;
}

// True when the character is what the key types (a key whose keysym names no character is taken
// at its word); the case may differ, as Caps Lock makes it.
bool isTextOf(unsigned long keysym, juce::juce_wchar character)
{
    const auto typed = characterOf(keysym);
    return keysym != 0
           && (typed == 0
               || juce::CharacterFunctions::toLowerCase(typed) == juce::CharacterFunctions::toLowerCase(character));
}

#if JUCE_LINUX || JUCE_BSD
// X's KeyPress and KeyRelease event types, whose macros the toolkit's headers take away.
constexpr int keyPressType = 2;
constexpr int keyReleaseType = 3;

// The Xlib calls the composer needs beyond the toolkit's own table of them, taken from the libX11
// the toolkit has loaded at run time. Nothing here links or loads X: the plug-in then loads where
// there is none, as the toolkit's own code does. Ask only once the toolkit has a display, so that
// the library is there; the handle held keeps it there while these calls may be made.
class XlibCalls
{
public:
    static const XlibCalls& instance()
    {
        static const XlibCalls calls;
        return calls;
    }

    bool available() const { return setWireToEvent != nullptr && checkIfEvent != nullptr && lookupKeySym != nullptr; }

    decltype(&::XESetWireToEvent) setWireToEvent = nullptr;
    decltype(&::XCheckIfEvent) checkIfEvent = nullptr;
    decltype(&::XkbLookupKeySym) lookupKeySym = nullptr;

private:
    XlibCalls() : library(::dlopen("libX11.so.6", RTLD_NOLOAD | RTLD_LAZY | RTLD_LOCAL))
    {
        if (library == nullptr)
            return;
        setWireToEvent = reinterpret_cast<decltype(setWireToEvent)>(::dlsym(library, "XESetWireToEvent"));
        checkIfEvent = reinterpret_cast<decltype(checkIfEvent)>(::dlsym(library, "XCheckIfEvent"));
        lookupKeySym = reinterpret_cast<decltype(lookupKeySym)>(::dlsym(library, "XkbLookupKeySym"));
    }

    ~XlibCalls()
    {
        if (library != nullptr)
            ::dlclose(library);
    }

    void* library;
};

// The key events of the toolkit's display connection, oldest first, as Xlib takes them from the
// server into its event queue. The toolkit hands a key's text on without the key, and Xlib reads
// ahead of it: the key event being handled is the newest one logged that is no longer queued.
class KeyEventLog
{
public:
    struct KeyEvent
    {
        int type;
        unsigned int keycode;
        unsigned int state;
    };

    static KeyEventLog& instance()
    {
        static KeyEventLog log;
        return log;
    }

    // Hooks into the conversion of the display's key events; once for each display.
    void watch(::Display* display)
    {
        const auto& xlib = XlibCalls::instance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto previousPress = xlib.setWireToEvent(display, keyPressType, record);
        const auto previousRelease = xlib.setWireToEvent(display, keyReleaseType, record);
        if (previousPress == record)
            return;
        xlibPress = previousPress;
        xlibRelease = previousRelease;
        watched = display;
        events.clear();
    }

    // The key press being handled on the display, if the toolkit is handling one now: when the
    // last key event it took is a release, what the field is given was pasted or set.
    std::optional<KeyEvent> pressBeingHandled(::Display* display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (display != watched)
            return {};
        size_t queued = 0;
        XEvent unused;
        XlibCalls::instance().checkIfEvent(display, &unused, countKeyEvents, reinterpret_cast<XPointer>(&queued));
        if (queued >= events.size())
            return {};
        const auto& event = events[events.size() - 1 - queued];
        if (event.type != keyPressType)
            return {};
        return event;
    }

private:
    // More than a burst of typing the toolkit has not handled yet.
    static constexpr size_t maxLogged = 512;

    // Called by Xlib, with the display locked, for each key event it reads.
    static Bool record(::Display* display, XEvent* event, xEvent* wire)
    {
        auto& log = instance();
        const int type = wire->u.u.type & 0x7f;
        const auto convert = type == keyPressType ? log.xlibPress : log.xlibRelease;
        const Bool queued = convert(display, event, wire);
        if (queued && display == log.watched)
        {
            log.events.push_back({ type, event->xkey.keycode, event->xkey.state });
            if (log.events.size() > maxLogged)
                log.events.pop_front();
        }
        return queued;
    }

    static Bool countKeyEvents(::Display*, XEvent* event, XPointer count)
    {
        if (event->type == keyPressType || event->type == keyReleaseType)
            ++*reinterpret_cast<size_t*>(count);
        return False; // takes nothing from the queue
    }

    using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);
    WireToEvent xlibPress = nullptr;
    WireToEvent xlibRelease = nullptr;
    ::Display* watched = nullptr;
    std::deque<KeyEvent> events;
};

// The toolkit's display, when it has one and the composer has the calls it needs there.
::Display* toolkitDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    return display != nullptr && XlibCalls::instance().available() ? display : nullptr;
}

void watchKeys()
{
    if (auto* display = toolkitDisplay())
        KeyEventLog::instance().watch(display);
}

// The keysym of the key press the toolkit is handling now, as the current layout reads it with
// that press's modifiers and group; 0 when it is handling none.
unsigned long keyBeingTyped()
{
    auto* display = toolkitDisplay();
    if (display == nullptr)
        return 0;
    const auto press = KeyEventLog::instance().pressBeingHandled(display);
    if (!press.has_value())
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    unsigned int consumed = 0;
    KeySym keysym = NoSymbol;
    if (!XlibCalls::instance().lookupKeySym(display, static_cast<KeyCode>(press->keycode), press->state, &consumed,
                                            &keysym))
        return 0;
    return keysym;
}
#else
void watchKeys() {}
unsigned long keyBeingTyped() { return 0; }
#endif

// True for a key the field types as text: one with a character and no Ctrl, unlike the edits,
// moves and shortcuts (Delete's character is DEL).
bool typesText(const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    return character >= ' ' && character != 0x7f && !key.getModifiers().isCtrlDown();
}
} // namespace

DeadKeyComposer::DeadKeyComposer(juce::Component& textField) : field(textField)
{
    watchKeys();
    field.addKeyListener(this);
    field.addMouseListener(this, true);
}

DeadKeyComposer::~DeadKeyComposer()
{
    field.removeMouseListener(this);
    field.removeKeyListener(this);
}

juce::String DeadKeyComposer::take(const juce::String& newText)
{
    const int before = std::exchange(waiting, -1);
    const auto key = newText.length() == 1 ? keyBeingTyped() : 0;
    if (const int accent = accentOf(key); accent >= 0)
    {
        // The same dead key twice gives its accent, as a space after it would.
        if (before == accent)
            return alone(accent);
        waiting = accent;
        return before >= 0 ? alone(before) : juce::String();
    }
    // What was pasted or set rather than typed goes in as it is, and drops a waiting accent.
    if (before < 0 || !isTextOf(key, newText[0]))
        return newText;
    return accented(before, newText[0]);
}

// The field's key listeners hear a key before the field handles it.
bool DeadKeyComposer::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (waiting < 0 || typesText(key))
        return false;
    waiting = -1;
    return key.isKeyCode(juce::KeyPress::backspaceKey); // used up: it took the accent back
}

// A click has moved the caret or the selection by now, or opened the field's menu.
void DeadKeyComposer::mouseDown(const juce::MouseEvent&) { waiting = -1; }

} // namespace orx
