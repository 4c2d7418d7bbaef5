#include "processor/DocumentNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orx::docnum
{
namespace
{
bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Skips a run of digits; true when there was at least one.
bool skipDigits(juce::String::CharPointerType& p)
{
    const auto start = p;
    while (isDigit(*p))
        ++p;
    return p != start;
}

bool isDecimalNumber(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = skipDigits(p);
    if (*p == '.')
    {
        ++p;
        digits = skipDigits(p) || digits;
    }
    if (!digits)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!skipDigits(p))
            return false;
    }
    return p.findEndOfWhitespace().isEmpty();
}
} // namespace

std::optional<double> number(const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return static_cast<double>(value);
    if (!value.isString() || !isDecimalNumber(value.toString()))
        return std::nullopt;
    // Read with from_chars rather than the toolkit, whose reader overflows an int on a long
    // exponent: it is exact, ignores the locale, and reports a number a double cannot hold
    // (which then reads as missing too).
    const auto text = value.toString().trim().toStdString();
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double result = 0.0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return result;
}

float floatOr(const juce::var& value, float fallback)
{
    const auto n = number(value);
    if (!n)
        return fallback;
    const auto narrowed = static_cast<float>(*n);
    return std::isfinite(narrowed) ? narrowed : fallback;
}

int intOr(const juce::var& value, int fallback)
{
    const auto n = number(value);
    if (!n || std::isnan(*n))
        return fallback;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(*n, lowest, highest)));
}

bool isOn(const juce::var& value)
{
    if (const auto n = number(value))
        return *n != 0.0;
    const auto text = value.toString().trim();
    return text.equalsIgnoreCase("true") || text.equalsIgnoreCase("yes");
}

} // namespace orx::docnum
