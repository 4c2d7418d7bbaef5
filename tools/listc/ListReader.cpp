/*
 * Parses the text lists of sounds into Sound records and stops at the first mistake by throwing
 * ListError. readList goes through a file line by line and hands each sound line to readSoundLine,
 * which eats the line from the front: index, name, tempo, optional arpeggiator part, then the
 * settings. The settings are checked against the field table and kept as pairs of a patch member
 * and a C++ literal, ready to be written into generated code. The bank is shared by successive
 * lists, so indices and names are checked across categories, and the lists must be read in bank
 * order.
 */
#include "tools/listc/ListReader.h"

#include "tools/listc/FieldTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>

namespace listc
{
namespace
{

// Being noreturn, it lets the readers below end in a call to it without returning a value.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw ListError(where + ": " + what);
}

// Removes the prefix only when it is there; on false the text is untouched, so a caller can try
// another prefix.
bool consume(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Gives one part more than there are separators: "a, b" gives two, and an empty text gives one
// empty part. Empty parts are kept, so readSetting can report a doubled comma. The parts are views
// into the caller's text.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator))
    {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: optional minus, digits with an optional fraction, optional exponent. Words
// such as "inf" or "nan", a plus sign or a comma are not numbers here.
bool isDecimal(std::string_view t)
{
    size_t i = 0;
    if (i < t.size() && t[i] == '-')
        ++i;
    size_t digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i)
        ++digits;
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && isDigit(t[i]); ++i)
            ++digits;
    // Digits on either side of the point count, so "5." and ".5" pass, while "-" and "." do not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;
        if (i < t.size() && t[i] == '-')
            ++i;
        size_t expDigits = 0;
        for (; i < t.size() && isDigit(t[i]); ++i)
            ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == t.size();
}

// isDecimal settles the form first, since from_chars alone would take "inf" and "nan". A number
// too large for a float, such as 1e99, sets ec and ends in the same error.
float readFloat(std::string_view text, const std::string& where, std::string_view what)
{
    float value = 0.f;
    if (isDecimal(text))
    {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value))
            return value;
    }
    fail(where, std::string(what) + " '" + std::string(text) + "' is not a number");
}

// The whole text must be used up, so "12x" and "1.5" fail, as does a value that overflows int.
int readInt(std::string_view text, const std::string& where, std::string_view what)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        fail(where, std::string(what) + " '" + std::string(text) + "' is not a whole number");
    return value;
}

int32_t readChoice(const Choices& choices, std::string_view text, const std::string& where,
                   std::string_view what)
{
    if (const auto value = choiceValue(choices, text))
        return *value;
    fail(where, "unknown " + std::string(what) + " '" + std::string(text) + "'");
}

// Names become string literals in generated code: only letters, digits and spaces are allowed.
void checkName(std::string_view name, const std::string& where)
{
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return isDigit(c) || c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!plain || name.size() < 7 || name.size() > 21)
        fail(where, "the name \"" + std::string(name) + "\" must be 7 to 21 letters, digits and spaces");
}

// Takes the text between the arpeggiator prefix and the next colon, in fixed order: "MODE, 2 oct,
// rate DIVISION, gate 0.5, swing 0". The settings are read even when the arpeggiator is off.
ArpSettings readArp(bool on, std::string_view text, const std::string& where)
{
    const auto parts = splitAt(text, ", ");
    if (parts.size() != 5)
        fail(where, "the arpeggiator part needs mode, octaves, rate, gate and swing");
    ArpSettings arp;
    arp.on = on;
    arp.mode = readChoice(arpModes(), parts[0], where, "arpeggiator mode");
    std::string_view octaves = parts[1];
    if (!octaves.ends_with(" oct"))
        fail(where, "expected the arpeggiator octaves as 'N oct'");
    octaves.remove_suffix(4);
    arp.octaves = readInt(octaves, where, "arpeggiator octaves");
    std::string_view rate = parts[2], gate = parts[3], swing = parts[4];
    if (!consume(rate, "rate ") || !consume(gate, "gate ") || !consume(swing, "swing "))
        fail(where, "expected 'rate', 'gate' and 'swing' in the arpeggiator part");
    arp.rate = readChoice(divisions(), rate, where, "arpeggiator rate");
    arp.gate = readFloat(gate, where, "arpeggiator gate");
    arp.swing = readFloat(swing, where, "arpeggiator swing");
    return arp;
}

// "mK SOURCE > DESTINATION AMOUNT"
void readModSlot(std::string_view item, Sound& sound, std::set<std::string>& named, const std::string& where)
{
    // readSetting has already checked that the item is longer than three characters and starts
    // with m, a digit and a space, so these accesses stay in range.
    const int slot = item[1] - '0';
    if (slot < 1 || slot > 8)
        fail(where, "modulation slots are m1 to m8");
    item.remove_prefix(3);
    // In "SOURCE > DESTINATION 0.5" the arrow is at 6 and the last space at 20, so the destination
    // is the 11 characters from 9. Searching for the amount from the end lets a destination name
    // contain spaces. A last space inside the arrow means the amount is absent.
    const size_t arrow = item.find(" > ");
    const size_t lastSpace = item.rfind(' ');
    if (arrow == std::string_view::npos || lastSpace <= arrow + 2)
        fail(where, "a modulation slot reads 'mK SOURCE > DESTINATION AMOUNT'");
    const std::string prefix = "mods[" + std::to_string(slot - 1) + "].";
    // Slots are written from 1 but indexed from 0: m3 becomes "mods[2].". The set is shared with
    // the plain fields, whose names hold no brackets and so cannot clash.
    if (!named.insert(prefix).second)
        fail(where, "modulation slot m" + std::to_string(slot) + " is given twice");
    const int32_t src = readChoice(modSources(), item.substr(0, arrow), where, "modulation source");
    const int32_t dst = readChoice(modDestinations(), item.substr(arrow + 3, lastSpace - arrow - 3), where,
                                   "modulation destination");
    const float amount = readFloat(item.substr(lastSpace + 1), where, "modulation amount");
    sound.assignments.push_back({ prefix + "src", std::to_string(src) });
    sound.assignments.push_back({ prefix + "dst", std::to_string(dst) });
    sound.assignments.push_back({ prefix + "amt", floatLiteral(amount) });
}

// Handles one item between commas. The value is everything after the first space, so a choice name
// may contain spaces.
void readSetting(std::string_view item, Sound& sound, std::set<std::string>& named, const std::string& where)
{
    if (item.empty())
        fail(where, "empty setting between two commas");
    if (item.size() > 3 && item[0] == 'm' && isDigit(item[1]) && item[2] == ' ')
        return readModSlot(item, sound, named, where);

    const size_t space = item.find(' ');
    const std::string name(item.substr(0, space));
    if (space == std::string_view::npos)
        fail(where, "field '" + name + "' has no value");
    const std::string_view value = item.substr(space + 1);
    const Field* field = findField(name);
    if (field == nullptr)
        fail(where, "unknown field '" + name + "'");
    if (!named.insert(name).second)
        fail(where, "field '" + name + "' is given twice");

    std::string literal;
    switch (field->kind)
    {
        case FieldKind::Float: literal = floatLiteral(readFloat(value, where, "value of " + name)); break;
        case FieldKind::Int: literal = std::to_string(readInt(value, where, "value of " + name)); break;
        case FieldKind::Choice:
            literal = std::to_string(readChoice(*field->choices, value, where, "choice for " + name));
            break;
        case FieldKind::Bool:
            if (value != "on" && value != "off")
                fail(where, "switch " + name + " is 'on' or 'off', not '" + std::string(value) + "'");
            literal = value == "on" ? "true" : "false";
            break;
    }
    sound.assignments.push_back({ name, literal });
}

// "lists/BASS.txt" gives "BASS". Either kind of slash ends the folder part, and the stem stops at
// the first dot. Only capitals pass, because the category becomes part of a file name and a
// function name.
std::string categoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find('.'));
    const bool plain =
        !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!plain)
        throw ListError(path + ": a list's file name is its category in capitals, such as BASS.txt");
    return stem;
}

} // namespace

// to_chars gives the shortest text that reads back as the same float. 2 becomes "2.f", since "2f"
// is not valid C++, while 0.5 becomes "0.5f" and 1e-05 becomes "1e-05f". The value must be finite,
// which readFloat ensures.
std::string floatLiteral(float value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    const bool plainInteger = text.find_first_of(".e") == std::string::npos;
    return text + (plainInteger ? ".f" : "f");
}

// Reads a line such as: - 12 "Warm Strings", 120 BPM: cutoff 800, mono on. Each step removes what
// it has read, so the order of the steps is the grammar.
Sound readSoundLine(std::string_view s, const std::string& where)
{
    Sound sound;
    if (!consume(s, "- "))
        fail(where, "a sound line starts with '- '");
    const size_t space = s.find(' ');
    sound.index = readInt(s.substr(0, space), where, "bank index");
    s.remove_prefix(space == std::string_view::npos ? s.size() : space + 1);
    if (!consume(s, "\""))
        fail(where, "expected the sound's name in double quotes after its index");
    const size_t quote = s.find('"');
    if (quote == std::string_view::npos)
        fail(where, "the sound's name has no closing quote");
    checkName(s.substr(0, quote), where);
    sound.name = s.substr(0, quote);
    s.remove_prefix(quote + 1);

    // A missing comma and a missing BPM both end as npos and share one error.
    const size_t bpm = consume(s, ", ") ? s.find(" BPM") : std::string_view::npos;
    if (bpm == std::string_view::npos)
        fail(where, "expected ', ' and the tempo followed by BPM after the name");
    sound.bpm = readFloat(s.substr(0, bpm), where, "tempo");
    if (!(sound.bpm > 0.f))
        fail(where, "the tempo must be above 0 BPM");
    s.remove_prefix(bpm + 4);

    if (!s.ends_with('.'))
        fail(where, "a sound line ends with a full stop");
    // Only the final stop goes, so a last value written "0.5." is read as 0.5.
    s.remove_suffix(1);

    const bool arpOn = consume(s, "; arp on: ");
    if (arpOn || consume(s, "; arp off: "))
    {
        // The colon stays in the text, because the check for ': ' before the settings needs it.
        const size_t colon = s.find(':');
        sound.arp = readArp(arpOn, s.substr(0, colon), where);
        s.remove_prefix(colon == std::string_view::npos ? s.size() : colon);
    }
    // A sound may have no settings at all; it then keeps an empty list of assignments.
    if (s.empty())
        return sound;
    if (!consume(s, ": "))
        fail(where, "expected ': ' and the settings after the tempo");

    std::set<std::string> named;
    for (std::string_view item : splitAt(s, ", "))
        readSetting(item, sound, named, where);
    return sound;
}

// Appends the file's sounds to the bank and returns its category. When a line fails, the sounds
// before it are already in the bank.
std::string readList(const std::string& path, std::vector<Sound>& bank)
{
    const std::string category = categoryOf(path);
    std::ifstream in(path);
    if (!in)
        throw ListError(path + ": cannot be read");

    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Trailing blanks and the carriage return of a Windows line ending would otherwise hide
        // the closing full stop.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        Sound sound = readSoundLine(line, where);
        // The index must equal the number of sounds already read: with 40 in the bank, the next
        // line must say 40. This catches gaps, repeats and lists read in the wrong order.
        if (sound.index != static_cast<int>(bank.size()))
            fail(where, "index " + std::to_string(sound.index) + " is out of bank order, expected "
                            + std::to_string(bank.size()));
        for (const Sound& other : bank)
            if (other.name == sound.name)
                fail(where, "the name \"" + sound.name + "\" is already used by sound " + std::to_string(other.index));
        bank.push_back(std::move(sound));
    }
    return category;
}

} // namespace listc
