#include "processor/SoundDocument.h"

#include <cmath>
#include <cstdlib>

namespace orx::sounddoc
{
namespace
{
const juce::Identifier stepIndex { "i" };
const juce::Identifier semis { "semis" };
const juce::Identifier vel { "vel" };
const juce::Identifier gate { "gate" };
const juce::Identifier rest { "rest" };
const juce::Identifier tie { "tie" };
constexpr int maxStepSemis = 1000000;

// A stored double narrowed to float, or fallback when it is not a finite number (a "nan" text,
// an infinity, or a double too large for a float).
float finiteOr(const juce::var& value, float fallback)
{
    const auto narrowed = static_cast<float>(static_cast<double>(value));
    return std::isfinite(narrowed) ? narrowed : fallback;
}

// The leading integer of a token the way atoi reads it, but without atoi's undefined overflow:
// strtol saturates, and the caller clamps anyway.
int leadingInteger(const juce::String& token)
{
    const auto text = token.toStdString();
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(juce::jlimit(-100000L, 100000L, value));
}
} // namespace

juce::ValueTree makeSound(const juce::String& soundName, const juce::String& soundCategory)
{
    juce::ValueTree tree(sound);
    tree.setProperty(name, soundName, nullptr);
    tree.setProperty(category, soundCategory, nullptr);
    tree.setProperty(format, formatVersion, nullptr);
    return tree;
}

juce::ValueTree makeParams(const std::array<float, numParams>& values)
{
    juce::ValueTree tree(params);
    const auto& table = defs();
    for (size_t row = 0; row < table.size() && row < values.size(); ++row)
        tree.setProperty(table[row].id, static_cast<double>(values[row]), nullptr);
    return tree;
}

juce::ValueTree makeSeq(const Steps& steps)
{
    juce::ValueTree tree(seq);
    for (int i = 0; i < static_cast<int>(steps.size()); ++i)
    {
        const auto& s = steps[static_cast<size_t>(i)];
        juce::ValueTree child(step);
        child.setProperty(stepIndex, i, nullptr);
        child.setProperty(semis, static_cast<int>(s.semis), nullptr);
        child.setProperty(vel, static_cast<double>(s.vel), nullptr);
        child.setProperty(gate, static_cast<double>(s.gate), nullptr);
        child.setProperty(rest, s.rest, nullptr);
        child.setProperty(tie, s.tie, nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

juce::String intervalsText(const std::vector<int>& chordIntervals)
{
    juce::StringArray parts;
    for (int interval : chordIntervals)
        parts.add(juce::String(interval));
    return parts.joinIntoString(" ");
}

juce::ValueTree makeChord(const std::vector<int>& chordIntervals)
{
    juce::ValueTree tree(chord);
    tree.setProperty(intervals, intervalsText(chordIntervals), nullptr);
    return tree;
}

float paramValue(const juce::ValueTree& paramsTree, const ParamDef& row)
{
    const auto* value = paramsTree.getPropertyPointer(row.id);
    return value != nullptr ? finiteOr(*value, row.def) : row.def;
}

Steps readSteps(const juce::ValueTree& seqTree)
{
    Steps steps {};
    const kyv::SeqStep defaults {};
    for (const auto& child : seqTree)
    {
        const int i = child.getProperty(stepIndex, -1);
        if (static_cast<unsigned>(i) >= steps.size())
            continue;
        auto& s = steps[static_cast<size_t>(i)];
        // Bounded only so that adding a held note can never overflow; any step beyond a few
        // octaves already plays note 0 or 127.
        s.semis = juce::jlimit(-maxStepSemis, maxStepSemis, static_cast<int>(child.getProperty(semis, 0)));
        s.vel = finiteOr(child.getProperty(vel, static_cast<double>(defaults.vel)), defaults.vel);
        s.gate = finiteOr(child.getProperty(gate, static_cast<double>(defaults.gate)), defaults.gate);
        s.rest = static_cast<bool>(child.getProperty(rest, false));
        s.tie = static_cast<bool>(child.getProperty(tie, false));
    }
    return steps;
}

std::vector<int> parseIntervals(const juce::String& text)
{
    std::vector<int> result;
    result.reserve(maxChordIntervals);
    juce::StringArray tokens;
    tokens.addTokens(text, " ", "");
    for (const auto& token : tokens)
    {
        if (token.isEmpty())
            continue;
        if (static_cast<int>(result.size()) >= maxChordIntervals)
            break;
        result.push_back(juce::jlimit(-maxIntervalSemis, maxIntervalSemis, leadingInteger(token)));
    }
    return result;
}

} // namespace orx::sounddoc
