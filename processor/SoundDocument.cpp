/*
 * Turns a sound's plain Contents into a ValueTree and back. make() assembles the SOUND tree from
 * the parts the other make functions build, and read() looks the same properties and children up
 * by name, so both sides have to agree on the names but not on the order. No call keeps state or
 * reports an error: what is missing or malformed falls back to a default, is skipped or is
 * clamped. remake() runs both directions in turn, which drops whatever read() does not look for.
 */
#include "processor/SoundDocument.h"

#include "processor/DocumentNumber.h"

#include <cstdlib>
#include <optional>

namespace orx::sounddoc
{
namespace
{
// These names are part of the stored form. With another name for the index, readSteps would skip
// the steps of documents already written; with another name for a value, it would read as missing.
const juce::Identifier stepIndex { "i" };
const juce::Identifier semis { "semis" };
const juce::Identifier vel { "vel" };
const juce::Identifier gate { "gate" };
const juce::Identifier rest { "rest" };
const juce::Identifier tie { "tie" };
constexpr int maxStepSemis = 1000000;

// The leading integer of a token the way atoi reads it ("5,7" reads 5), but without atoi's
// undefined overflow: strtol saturates, and the caller clamps anyway. Nothing when the token does
// not begin with a number.
std::optional<int> leadingInteger(const juce::String& token)
{
    const auto text = token.toStdString();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start when it converted nothing, which tells "abc" from a real "0".
    if (end == text.c_str())
        return std::nullopt;
    // Limited while still a long: where long has 64 bits, 4294967303 would otherwise narrow to 7
    // instead of ending at the upper limit.
    return static_cast<int>(juce::jlimit(-100000L, 100000L, value));
}

// The characters of the Char production of XML 1.0.
bool isXmlChar(juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

bool isStorable(const juce::String& text)
{
    int length = 0;
    // Counts characters, not bytes, and stops at the first one too many, so a huge text is not
    // walked to its end.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (++length > maxTextLength || !isXmlChar(*p))
            return false;
    return true;
}
} // namespace

juce::String storableText(const juce::String& text)
{
    if (isStorable(text))
        return text;
    juce::String result;
    int length = 0;
    // Each bad character is replaced by exactly one space, so the result passes isStorable and a
    // second call returns it unchanged.
    for (auto p = text.getCharPointer(); !p.isEmpty() && length < maxTextLength; ++p, ++length)
        result += isXmlChar(*p) ? *p : juce::juce_wchar(' ');
    return result;
}

juce::ValueTree make(const Contents& contents)
{
    auto document = makeSound(contents.name, contents.category);
    document.appendChild(makeParams(contents.values), nullptr);
    document.appendChild(makeSeq(contents.steps), nullptr);
    document.appendChild(makeChord(contents.chord), nullptr);
    return document;
}

Contents read(const juce::ValueTree& document)
{
    Contents contents;
    // The fallback applies only when the property is missing; a name that is present but empty
    // stays empty.
    contents.name = storableText(document.getProperty(name, "Untitled").toString());
    contents.category = storableText(document.getProperty(category, "USER").toString());
    // Without a PARAMS child this is an invalid tree, in which paramValue finds no property, so
    // every row gets its default.
    const auto paramsTree = document.getChildWithName(params);
    const auto& table = defs();
    for (size_t row = 0; row < table.size() && row < contents.values.size(); ++row)
        contents.values[row] = paramValue(paramsTree, table[row]);
    contents.steps = readSteps(document.getChildWithName(seq));
    if (const auto chordTree = document.getChildWithName(chord); chordTree.isValid())
        contents.chord = parseIntervals(chordTree.getProperty(intervals).toString());
    return contents;
}

juce::ValueTree remake(const juce::ValueTree& document) { return make(read(document)); }

juce::ValueTree makeSound(const juce::String& soundName, const juce::String& soundCategory)
{
    juce::ValueTree tree(sound);
    tree.setProperty(name, storableText(soundName), nullptr);
    tree.setProperty(category, storableText(soundCategory), nullptr);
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
        // The index is written out because readSteps places a step by its "i", not by its position
        // among the children.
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
    // The pointer tells a missing property (null) from one that is present but holds no usable
    // number.
    const auto* value = paramsTree.getPropertyPointer(row.id);
    return value != nullptr ? docnum::floatOr(*value, row.def) : row.def;
}

Steps readSteps(const juce::ValueTree& seqTree)
{
    Steps steps {};
    const kyv::SeqStep defaults {};
    for (const auto& child : seqTree)
    {
        const int i = docnum::intOr(child.getProperty(stepIndex), -1);
        // The cast turns -1 into 4294967295, so a single comparison rejects negative and too large
        // indices alike.
        if (static_cast<unsigned>(i) >= steps.size())
            continue;
        // All fields are assigned, so a later child with the same "i" replaces the whole step: if
        // it lacks "vel", the default comes back, not the earlier child's value.
        auto& s = steps[static_cast<size_t>(i)];
        // Bounded only so that adding a held note can never overflow; any step beyond a few
        // octaves already plays note 0 or 127.
        s.semis = juce::jlimit(-maxStepSemis, maxStepSemis, docnum::intOr(child.getProperty(semis), 0));
        s.vel = docnum::floatOr(child.getProperty(vel), defaults.vel);
        s.gate = docnum::floatOr(child.getProperty(gate), defaults.gate);
        s.rest = docnum::isOn(child.getProperty(rest));
        s.tie = docnum::isOn(child.getProperty(tie));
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
        // Counts accepted intervals, not tokens, so skipped tokens use up none of the 16 places.
        if (static_cast<int>(result.size()) >= maxChordIntervals)
            break;
        // "40 x -50 7,5" gives 36, -36 and 7: the first two are clamped, "x" is skipped and the
        // last stops at its comma. Order and duplicates are kept.
        if (const auto interval = leadingInteger(token))
            result.push_back(juce::jlimit(-maxIntervalSemis, maxIntervalSemis, *interval));
    }
    return result;
}

} // namespace orx::sounddoc
