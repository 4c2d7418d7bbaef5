/*
 * Checks the choice of interface language on two levels: direct calls that judge language tags,
 * and a real panel whose language comes from the process environment. For the second, the test
 * binary starts itself again as a child with a prepared environment, running just the disabled
 * probe, which builds an editor and prints one chip's tooltip. The parent cuts that text out of
 * the child's output and compares it with the Portuguese and English texts.
 */
#include "editor/UiLanguage.h"

#include "editor/EditorHarness.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{

TEST(UiLanguage, PortugueseIsAnyTagBeginningWithPt)
{
    struct Case
    {
        const char* tag;
        bool portuguese;
    };
    // Case and surrounding spaces do not matter, and a hyphen or underscore may follow pt. The
    // word portuguese is refused, so the two letters have to stand as a whole subtag.
    const Case cases[] = {
        { "pt", true },      { "pt-BR", true },  { "pt_PT", true },       { " PT-br ", true },
        { "pt_BR.UTF-8", true }, { "en-US", false }, { "es", false },     { "portuguese", false },
        { "", false },       { "C", false },     { "POSIX", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::isPortugueseLanguage(c.tag), c.portuguese) << "'" << c.tag << "'";
}

TEST(UiLanguage, TheLocaleCountsOnlyWhenNoPreferredLanguageIsGiven)
{
    struct Case
    {
        const char* preferred;
        const char* locale;
        bool portuguese;
    };
    // A preferred language made of spaces counts as not given, so the locale decides there.
    const Case cases[] = {
        { "", "pt", true },
        { "   ", "pt_BR.UTF-8", true },
        { "en", "pt", false },
        { "pt-BR", "en_US.UTF-8", true },
        { "", "", false },
        { "", "C", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orx::isPortugueseLanguage(orx::chooseUiLanguage(c.preferred, c.locale)), c.portuguese)
            << "'" << c.preferred << "' / '" << c.locale << "'";
}

// Run only by the test below, in a child process with the environment it sets: prints the POLY
// GLIDE tooltip that the panel got.
TEST(UiLanguageProbe, DISABLED_PrintPolyGlideTooltip)
{
    editor_testing::EditorHarness h;
    for (auto* chip : h.panel().chips)
        if (chip->getProperties()["pid"].toString() == "pglide")
            std::cout << "TOOLTIP:" << chip->getTooltip() << "\n";
}

juce::String polyGlideTooltipUnder(const juce::StringArray& environment)
{
    // The four variables are removed first so that those of the machine running the tests cannot
    // reach the child; the assignments follow, because env reads them before the program's path.
    juce::StringArray command { "/usr/bin/env", "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG" };
    command.addArray(environment);
    command.add(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName());
    command.add("--gtest_also_run_disabled_tests");
    command.add("--gtest_filter=UiLanguageProbe.DISABLED_PrintPolyGlideTooltip");
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return "(did not start)";
    const auto output = child.readAllProcessOutput();
    // Gives an empty string when no tooltip was printed, which matches neither expected text.
    return output.fromFirstOccurrenceOf("TOOLTIP:", false, false).upToFirstOccurrenceOf("\n", false, false);
}

TEST(UiLanguage, ThePanelReadsTheLanguageFromItsEnvironment)
{
    const auto portuguese = orx::Panel::polyGlideTooltip(true);
    const auto english = orx::Panel::polyGlideTooltip(false);
    ASSERT_EQ(portuguese, "Em POLY, com GLIDE acima de zero: as notas do acorde novo deslizam juntas a partir do "
                          "acorde anterior");
    ASSERT_EQ(english, "In POLY, with GLIDE above zero: the notes of the new chord slide together from the "
                       "previous chord");
    struct Case
    {
        juce::StringArray environment;
        juce::String tooltip;
    };
    // The first entry of the LANGUAGE list wins over later ones and over LANG; an empty LANGUAGE
    // lets LC_MESSAGES decide ahead of LANG.
    const Case cases[] = {
        { { "LANGUAGE=pt_BR:en", "LANG=en_US.UTF-8" }, portuguese },
        { { "LANGUAGE=en_US:pt", "LANG=pt_BR.UTF-8" }, english },
        { { "LANGUAGE=", "LC_MESSAGES=pt_PT.UTF-8", "LANG=en_US.UTF-8" }, portuguese },
    };
    for (const auto& c : cases)
        EXPECT_EQ(polyGlideTooltipUnder(c.environment), c.tooltip) << c.environment.joinIntoString(" ");
}

} // namespace
