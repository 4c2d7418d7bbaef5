/*
 * Turns a parameter's current value into display text. fmtValue converts the stored 0..1 position
 * to the real value, then takes the first rule that fits, going from the parameter's type and id
 * to its range. The order matters, since the later rules are broader and would catch values that
 * an earlier one words better. A null parameter gives empty text.
 */
#include "editor/ValueText.h"

#include "engine/WaveBank.h"

#include <cmath>

namespace orx
{
namespace
{

// The value texts round halves to the even neighbour (12.5 gives 12), on the product as a float.
int roundedHalfEven(float x) { return static_cast<int>(std::nearbyint(x)); }

juce::String fixed(float v, int decimals) { return juce::String(static_cast<double>(v), decimals); }

// At most six significant digits, no exponent in the range it is used for, no trailing zeros.
juce::String general(float v) { return juce::String(static_cast<double>(v)); }

bool isSwitchOrChoice(const juce::RangedAudioParameter& p)
{
    return dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr
           || dynamic_cast<const juce::AudioParameterChoice*>(&p) != nullptr;
}

juce::String waveTableName(float v)
{
    const auto& tables = kyv::waveBank().tables;
    const int last = static_cast<int>(tables.size()) - 1;
    // v is a table index, cut to a whole number and held inside the list, which must have at least
    // one entry.
    const int i = juce::jlimit(0, last, static_cast<int>(v));
    return tables[static_cast<size_t>(i)].name;
}

juce::String timeText(float v)
{
    // 0.25 reads "250 ms" and 1.5 reads "1.50 s".
    if (v < 1.f)
        return juce::String(roundedHalfEven(v * 1000.f)) + " ms";
    return fixed(v, 2) + " s";
}

juce::String rateText(float v)
{
    if (v < 10.f)
        return fixed(v, 2) + " Hz";
    if (v < 1000.f)
        return general(v) + " Hz";
    return fixed(v / 1000.f, 2) + " kHz";
}

juce::String shapeText(float v)
{
    static const juce::StringArray n { "TRIANGLE", "SAW", "SQUARE", "PULSE" };
    const int i = juce::jlimit(0, 3, roundedHalfEven(v));
    // A value within 0.04 of a whole shape takes its name: 1.02 reads SAW, while 1.3 lies between
    // two shapes and reads 1.30.
    if (std::abs(v - static_cast<float>(i)) < 0.04f)
        return n[i];
    return fixed(v, 2);
}

bool isMatrixAmount(const juce::String& id) { return id.startsWith("m") && id.endsWith("amt"); }

} // namespace

juce::String fmtValue(const juce::String& id, juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return {};

    static const juce::StringArray times { "fa", "fd", "fr", "aa", "ad", "ar", "penvt", "vibdelay", "glide" };
    static const juce::StringArray rates { "lfo1rate", "lfo2rate", "pwmrate", "vibrate", "motrate", "cutoff", "hpf" };

    const float v = parameter->convertFrom0to1(parameter->getValue());

    if (isSwitchOrChoice(*parameter))
        return parameter->getCurrentValueAsText();
    // Comes before the integer test, which would show an integer parameter's table as a bare
    // number.
    if (id == "wt1table" || id == "wt2table")
        return waveTableName(v);
    if (dynamic_cast<juce::AudioParameterInt*>(parameter) != nullptr)
        return juce::String(static_cast<int>(v));
    if (times.contains(id))
        return timeText(v);
    if (rates.contains(id))
        return rateText(v);
    if (id == "o2fine")
        return juce::String(roundedHalfEven(v * 100.f)) + " cents";
    if (id == "penv" || id == "o2env")
        return fixed(v, 1) + " st";
    if (id == "envamt" || id == "lfo1filt")
        return fixed(v, 2) + " oct";
    if (id == "warmth" || id == "air")
        return fixed(v, 1) + " dB";
    if (id == "fm1ratio" || id == "fm2ratio")
        return fixed(v, 2) + " : 1";
    if (id == "fm1index" || id == "fm2index")
        return fixed(v, 2);
    if (id == "o1shape" || id == "o2shape")
        return shapeText(v);
    // The number brings its own minus sign, so just the plus is added here: 0.3 reads +30% and
    // -0.3 reads -30%.
    if (isMatrixAmount(id))
        return (v >= 0.f ? "+" : "") + juce::String(roundedHalfEven(v * 100.f)) + "%";

    const auto& range = parameter->getNormalisableRange();
    // A range inside 0..1.5 is taken as a fraction: 0.42 reads 42% and 1.5 reads 150%. A new id
    // with such a range but another unit needs its own rule above.
    if (range.start >= 0.f && range.end <= 1.5f)
        return juce::String(roundedHalfEven(v * 100.f)) + "%";
    return fixed(v, 2);
}

} // namespace orx
