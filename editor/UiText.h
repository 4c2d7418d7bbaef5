#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// Every panel text with a character outside ASCII (" · ", "PRÓXIMO", "botão") is written as a
// UTF-8 literal and made into a juce::String here: the String constructor from a plain char
// pointer would read the bytes as Latin-1.
inline juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

} // namespace orx
