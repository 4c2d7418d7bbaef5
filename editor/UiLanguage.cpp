#include "editor/UiLanguage.h"

#include <cstdlib>

namespace orx
{
namespace
{
juce::String environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value).trim() : juce::String();
}
} // namespace

bool isPortugueseLanguage(const juce::String& language)
{
    return language.trim().toLowerCase().startsWith("pt");
}

juce::String chooseUiLanguage(const juce::String& firstPreferred, const juce::String& localeLanguage)
{
    const auto preferred = firstPreferred.trim();
    return preferred.isNotEmpty() ? preferred : localeLanguage.trim();
}

juce::String environmentPreferredLanguage()
{
    return environmentVariable("LANGUAGE").upToFirstOccurrenceOf(":", false, false).trim();
}

juce::String environmentLocaleLanguage()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (auto value = environmentVariable(name); value.isNotEmpty())
            return value;
    return {};
}

bool uiPortuguese()
{
    // The toolkit's own user-language query is not used: on Linux it answers with a language's
    // full name and changes the process locale as it asks.
    static const bool portuguese =
        isPortugueseLanguage(chooseUiLanguage(environmentPreferredLanguage(), environmentLocaleLanguage()));
    return portuguese;
}

} // namespace orx
