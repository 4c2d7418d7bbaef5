/*
 * Checks the text shown for a parameter's value from two sides. One test sorts the whole parameter
 * table into rules and holds the text at three points of each range against the rule's form; the
 * other feeds chosen values and expects exact texts, which pins down rounding and the changes of
 * unit. Both set the processor's real parameter and pass it with its id to the formatter. Where a
 * range cannot hold a chosen value exactly, the second test passes a temporary parameter instead.
 */
#include "editor/ValueText.h"
#include "engine/WaveBank.h"
#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

class ValueTextTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter(const char* id)
    {
        auto* p = proc.apvts.getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }

    // Declared before the processor so that JUCE is initialised before the processor is built and
    // shut down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    orx::OrnivaProcessor proc;
};

// The form each value-text rule gives, checked on every parameter of the table at the start, the
// default and the end of its range. Rules 11 and 15 share a form (two decimals, no unit).
struct Rule
{
    const char* name;
    const char* form; // a regular expression for the whole text; empty: checked apart
    std::vector<std::string> ids;
};

// Eight ids that differ in a number from 1 to 8: the prefix m and the suffix src give m1src to
// m8src.
std::vector<std::string> numbered(const char* prefix, const char* suffix)
{
    std::vector<std::string> ids;
    for (int k = 1; k <= 8; ++k)
        ids.push_back(prefix + std::to_string(k) + suffix);
    return ids;
}

// The first list is taken by value, so appending to it leaves the caller's list alone.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The order of the first three rows matters: the test finds the choice names at index 0 and the
// wave table names at index 2. Those two have an empty form because their texts are compared with
// the names themselves. An id may stand in one row only, and a new parameter needs a place here.
std::vector<Rule> rules()
{
    return {
        { "choice name", "",
          joined(joined({ "o1mode", "o2mode", "suboct", "ftype", "lfo1wave", "lfo2wave", "lfo1sync", "lfo2sync",
                          "chorus", "dlytime", "windsync", "rvstime", "wheeldst", "arpmode", "arprate", "seqrate" },
                        numbered("m", "src")),
                 numbered("m", "dst")) },
        { "On or Off", "On|Off",
          { "sync", "floop", "mono", "legato", "keysync", "pglide", "arpon", "arplatch", "seqon", "chordon" } },
        { "wave table name", "", { "wt1table", "wt2table" } },
        { "whole number", "-?[0-9]+", { "o1oct", "o2oct", "o2semi", "poles", "unison", "bend", "arpoct", "seqlen" } },
        { "ms or s", "[0-9]+ ms|[0-9]+\\.[0-9]{2} s",
          { "fa", "fd", "fr", "aa", "ad", "ar", "penvt", "vibdelay", "glide" } },
        { "Hz or kHz", "[0-9]\\.[0-9]{2} Hz|[0-9]+(\\.[0-9]+)? Hz|[0-9]+\\.[0-9]{2} kHz",
          { "lfo1rate", "lfo2rate", "pwmrate", "vibrate", "motrate", "cutoff", "hpf" } },
        { "cents", "-?[0-9]+ cents", { "o2fine" } },
        { "semitones", "-?[0-9]+\\.[0-9] st", { "penv", "o2env" } },
        { "octaves", "-?[0-9]+\\.[0-9]{2} oct", { "envamt", "lfo1filt" } },
        { "decibels", "-?[0-9]+\\.[0-9] dB", { "warmth", "air" } },
        { "ratio", "[0-9]+\\.[0-9]{2} : 1", { "fm1ratio", "fm2ratio" } },
        { "index", "[0-9]+\\.[0-9]{2}", { "fm1index", "fm2index" } },
        { "shape", "TRIANGLE|SAW|SQUARE|PULSE|[0-9]\\.[0-9]{2}", { "o1shape", "o2shape" } },
        { "signed percent", "\\+[0-9]+%|-[0-9]+%|0%", numbered("m", "amt") },
        { "percent", "[0-9]+%",
          joined({ "o1lvl", "ssdet", "ssmix", "fm1fb", "wt1pos", "pwm", "o2lvl", "fm2fb", "wt2pos", "sub", "noise",
                   "feedback", "ring", "xmod", "res", "drive", "keytrack", "veltof", "fs", "as", "veltoa", "vibdepth",
                   "unidet", "unispread", "drift", "mdrive", "dlymix", "dlyfb", "revmix", "revsize", "motdepth",
                   "volume", "wind", "windmove", "rvsmix", "rvsfb", "wheelamt", "arpgate", "arpswing", "arpaccent",
                   "seqswing" },
                 numbered("mac", "")) },
        { "two decimals", "-?[0-9]+\\.[0-9]{2}", { "windtone" } },
    };
}

TEST_F(ValueTextTest, EveryParameterReachesTheRuleOfItsKindAndId)
{
    std::map<std::string, const Rule*> ruleOf;
    const auto table = rules();
    for (const auto& rule : table)
        for (const auto& id : rule.ids)
            EXPECT_TRUE(ruleOf.emplace(id, &rule).second) << id << " listed twice";
    // A repeated id has already failed at emplace. With equal sizes here, and each table row found
    // in the map below, no parameter is left without a rule and no rule names an unknown id.
    ASSERT_EQ(ruleOf.size(), orx::defs().size());

    for (const auto& row : orx::defs())
    {
        SCOPED_TRACE(row.id);
        ASSERT_EQ(ruleOf.count(row.id), 1u);
        const Rule& rule = *ruleOf.at(row.id);
        auto& p = parameter(row.id);
        // These are normalised values, so 0 and 1 are the ends of the parameter's own range
        // whatever its unit.
        for (const float normalised : { 0.f, p.getDefaultValue(), 1.f })
        {
            p.setValueNotifyingHost(normalised);
            const auto text = orx::fmtValue(row.id, &p);
            SCOPED_TRACE(rule.name + std::string(": ") + text.toStdString());
            // No id stands in two rows, so equal id lists mean the same row.
            if (rule.ids == table[0].ids)
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&p);
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(text, choice->getCurrentChoiceName());
            }
            else if (rule.ids == table[2].ids)
                EXPECT_EQ(text, kyv::waveTableNames[static_cast<size_t>(p.convertFrom0to1(normalised))]);
            else
                EXPECT_TRUE(std::regex_match(text.toStdString(), std::regex(rule.form)));
        }
    }
}

TEST_F(ValueTextTest, ExactValuesGiveTheirTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The form is picked before rounding: 9.999 Hz keeps the two decimals used below ten and reads
    // 10.00 Hz, and 999.9999 Hz reads 1000 Hz, not 1.00 kHz. Halves go to the even whole number
    // for percentages too, so 0.125 gives 12%. A signed percent of exactly zero has a plus sign,
    // while -0.004, which is -0.4%, rounds to zero and shows no sign. A shape close to a named one
    // takes its name: 0.97 and 1.03 read SAW, but 0.95 stays a number.
    const Case cases[] = {
        { "fa", 0.005f, "5 ms" },
        { "fd", 0.35f, "350 ms" },
        { "fa", 0.9996f, "1000 ms" }, // 999.6 rounds up to a whole second but stays in ms
        { "ar", 2.5f, "2.50 s" },
        { "glide", 0.15f, "150 ms" },
        { "lfo1rate", 0.5f, "0.50 Hz" },
        { "lfo1rate", 9.999f, "10.00 Hz" },
        { "hpf", 20.f, "20 Hz" },
        { "hpf", 12.5f, "12.5 Hz" },
        { "hpf", 999.9999f, "1000 Hz" },
        { "cutoff", 784.3321f, "784.332 Hz" },
        { "cutoff", 1200.f, "1.20 kHz" },
        { "o2fine", 0.08f, "8 cents" },
        { "o2fine", -0.5f, "-50 cents" },
        { "o2fine", 0.125f, "12 cents" }, // a half goes to the even neighbour
        { "penv", -12.f, "-12.0 st" },
        { "envamt", 2.5f, "2.50 oct" },
        { "warmth", -3.f, "-3.0 dB" },
        { "fm1ratio", 2.f, "2.00 : 1" },
        { "fm2index", 2.f, "2.00" },
        { "o1shape", 0.f, "TRIANGLE" },
        { "o1shape", 0.97f, "SAW" },
        { "o1shape", 1.03f, "SAW" },
        { "o1shape", 0.95f, "0.95" },
        { "o2shape", 1.5f, "1.50" },
        { "o2shape", 2.97f, "PULSE" },
        { "m1amt", 0.35f, "+35%" },
        { "m2amt", 0.f, "+0%" },
        { "m3amt", -1.f, "-100%" },
        { "m4amt", -0.004f, "0%" },
        { "m5amt", 0.125f, "+12%" },
        { "o1lvl", 0.5f, "50%" },
        { "o1lvl", 0.125f, "12%" },
        { "veltof", 1.5f, "150%" },
        { "drift", 0.2f, "20%" },
        { "windtone", 2500.f, "2500.00" },
        { "dlytime", 6.f, "1/8D" },
        { "m1src", 1.f, "LFO 1" },
        { "o1mode", 1.f, "SUPERSAW" },
        { "ftype", 3.f, "SVF LP" },
        { "lfo1wave", 0.f, "SINE" },
        { "sync", 1.f, "On" },
        { "floop", 0.f, "Off" },
        { "wt1table", 2.f, "Vocal" },
        { "o2semi", -7.f, "-7" },
        { "seqlen", 64.f, "64" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
        auto& real = parameter(c.id);
        // The cases are in the parameter's own unit, while the setter takes the 0..1 scale, hence
        // the conversion.
        real.setValueNotifyingHost(real.convertTo0to1(c.value));

        // A skewed range can turn the value into a neighbour on its way to 0..1 and back; then a
        // parameter of the same id whose linear range starts at the value holds it exactly (the
        // range's start maps to 0 and back to itself). The texts under test depend on the id,
        // not on the range, for every case that needs it.
        std::unique_ptr<juce::AudioParameterFloat> standIn;
        // The temporary parameter is owned outside the if block, so this pointer stays valid until
        // the text has been made.
        juce::RangedAudioParameter* fed = &real;
        if (real.convertFrom0to1(real.getValue()) != c.value)
        {
            standIn = std::make_unique<juce::AudioParameterFloat>(c.id, c.id,
                                                                  juce::NormalisableRange<float>(c.value, c.value + 1.f),
                                                                  c.value);
            fed = standIn.get();
        }
        // Even a neighbouring float could round the other way at a half such as 0.125, so the text
        // is compared only once the value is held exactly.
        ASSERT_EQ(fed->convertFrom0to1(fed->getValue()), c.value);
        EXPECT_EQ(orx::fmtValue(c.id, fed), juce::String(c.text));
    }
}

} // namespace
