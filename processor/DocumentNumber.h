#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers read from a document. A tree kept in memory holds typed numbers; one parsed from a file
// holds text, and text that is not a number ("banana", "0x40", "12 Hz") must not read as 0, a
// finite value that would be kept: it reads as missing, so the reader's default applies.
namespace orx::docnum
{

// The number a value holds: a typed number (an integer, a double or a boolean), or text that is a
// decimal number as the writer writes one (optional sign, digits with an optional fraction, an
// optional exponent; white space around it allowed). Nothing for anything else, including hex,
// "inf", "nan" and a number too large or too small for a double.
std::optional<double> number(const juce::var& value);

// The value narrowed to float, or fallback when it is not a number or not finite as a float.
float floatOr(const juce::var& value, float fallback);

// The value truncated toward zero and held within the int range, or fallback when it is not a number.
int intOr(const juce::var& value, int fallback);

// A switch: a number other than 0, or the text "true" or "yes" in any case, is on; anything else,
// text that is not a number included, is off.
bool isOn(const juce::var& value);

} // namespace orx::docnum
