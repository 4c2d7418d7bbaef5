#pragma once

#include <juce_core/juce_core.h>

namespace orx
{

// True when a language tag names Portuguese: trimmed and lower-cased it begins with "pt"
// ("pt", "pt-BR", "pt_PT.UTF-8"); anything else, the empty text included, is not.
bool isPortugueseLanguage(const juce::String& language);

// The user-interface language from the first preferred language, or the locale's language when
// that is empty: the first of the two that is not blank once trimmed.
juce::String chooseUiLanguage(const juce::String& firstPreferred, const juce::String& localeLanguage);

// The two as the environment names them: the first colon-separated entry of LANGUAGE, and the
// first non-blank of LC_ALL, LC_MESSAGES and LANG.
juce::String environmentPreferredLanguage();
juce::String environmentLocaleLanguage();

// Whether the panel speaks Portuguese where it offers a choice of language. Read from the
// environment on the first call (thread-safe) and kept for the life of the program, so a change
// of language takes effect at the next start.
bool uiPortuguese();

} // namespace orx
