#include "processor/ControllerMap.h"

#include "processor/SafeXml.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace orx
{
namespace
{
constexpr int statusNoteOff = 0x80;
constexpr int statusNoteOn = 0x90;
constexpr int statusController = 0xb0;
constexpr int statusProgram = 0xc0;

// Integers read from the file are held within this, so a huge number stays out of range
// instead of wrapping onto a valid channel, number or code.
constexpr juce::int64 attributeLimit = 1 << 30;

const juce::Identifier rootTag { "CONTROLLER" };
const juce::Identifier rowTag { "MAP" };
const juce::Identifier typeAttr { "type" };
const juce::Identifier channelAttr { "ch" };
const juce::Identifier numberAttr { "num" };
const juce::Identifier actionAttr { "action" };
const juce::Identifier paramAttr { "param" };

// Bank select, sustain and the all-off controllers are never learnt: they keep working while a
// learn is pending, so a held pedal or a panic button does not get caught by it.
bool isReservedController(int number)
{
    return number == 0 || number == 32 || number == 64 || number == 120 || number == 121 || number == 123;
}

// An attribute's integer as the toolkit reads one (leading blanks, a minus sign, the leading
// digits; text that is not a number reads 0), held within attributeLimit.
int intAttribute(const juce::XmlElement& row, const juce::Identifier& name, int fallback)
{
    if (!row.hasAttribute(name.toString()))
        return fallback;
    const auto text = row.getStringAttribute(name);
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    juce::int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), attributeLimit);
    return static_cast<int>(negative ? -value : value);
}

// The file's document element; null when the file is missing, oversized or refused as a document.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
{
    return safexml::readFile(file);
}

// Moves a file that holds something but cannot be read out of the way, beside it, before it is
// replaced: the file a link at the path leads to, which the write replaces, beside itself (the
// link stays). A failure when such a file is there and could not be moved: then it must not be
// replaced.
FileWrite keepUnreadable(const juce::File& path)
{
    const auto file = fileBehindLinks(path).file;
    if (file == juce::File() || !file.existsAsFile() || file.getSize() == 0 || parseFile(file) != nullptr)
        return {};
    auto backup = file.getSiblingFile(file.getFileName() + ".unreadable");
    if (backup.exists())
        backup = backup.getNonexistentSibling();
    if (std::rename(file.getFullPathName().toRawUTF8(), backup.getFullPathName().toRawUTF8()) != 0)
        return failureFromErrno("cannot keep the unreadable file there aside");
    return {};
}

juce::String channelSuffix(int index) { return " ch" + juce::String(index / 128 + 1); }

// The controller file as this process last parsed it. Every instance reads the file when it is
// made, and a host that loads a song makes many at once: the file is parsed once for all of them
// and again only when its bytes differ from the ones parsed (a change made by any instance, by
// another program or by hand). Instances may be made on several threads, hence the lock.
struct ParsedFile
{
    std::mutex lock;
    juce::String path;
    juce::MemoryBlock bytes;
    bool isDocument = false;
    std::array<int16_t, 3 * ControllerMap::size> entries {};
};

ParsedFile& parsedFile()
{
    static ParsedFile parsed;
    return parsed;
}

// The file's bytes, read with the limit the document reader has; false when the file is missing,
// unreadable or larger than any document that is read.
bool readBytes(const juce::File& file, juce::MemoryBlock& bytes)
{
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(safexml::maxDocumentBytes))
        return false;
    // Read with a limit, in case the file grew since its size was taken.
    juce::FileInputStream in(file);
    return in.openedOk()
           && in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(safexml::maxDocumentBytes) + 1)
                  <= safexml::maxDocumentBytes;
}
} // namespace

namespace target
{
bool isValid(int code) noexcept
{
    return (code >= 0 && code <= lastMemory) || code == nextSound || code == previousSound
           || (code >= firstParam && code < firstParam + numParams);
}
} // namespace target

ControllerMap::ControllerMap(const Mailboxes& mailboxes) : mail(mailboxes)
{
    clear();
    saved.fill(target::none);
}

void ControllerMap::bindParameters(juce::AudioProcessorValueTreeState& tree)
{
    const auto& table = defs();
    for (size_t row = 0; row < parameters.size(); ++row)
        parameters[row] = row < table.size() ? tree.getParameter(table[row].id) : nullptr;
}

// ---- the audio thread ----------------------------------------------------------------------------

bool ControllerMap::intake(const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 2)
        return false;
    const int kind = data[0] & 0xf0;
    const bool isNote = kind == statusNoteOff || kind == statusNoteOn;
    if (!isNote && kind != statusController && kind != statusProgram)
        return false;
    if (kind != statusProgram && numBytes < 3)
        return false; // too short to name a source: passed on, as anything that is not ours

    // Masked to their ranges before they index a table.
    const int channel = data[0] & 0x0f;
    const int number = data[1] & 0x7f;
    const int value = kind != statusProgram ? (data[2] & 0x7f) : 0;

    if (const int pending = mail.learnTarget.load(); pending >= 0)
        return catchForLearn(kind, channel, number, value, pending);
    return applyMapped(kind, channel, number, value);
}

bool ControllerMap::catchForLearn(int kind, int channel, int number, int value, int pendingTarget) noexcept
{
    const int source = channel * 256 + number;
    if (kind == statusNoteOn && value > 0)
        mail.learnEvent.store(noteEvent * 65536 + source);
    else if (kind == statusProgram)
        mail.learnEvent.store(programEvent * 65536 + source);
    else if (kind == statusController)
    {
        if (isReservedController(number))
            return false;
        // A button that sends 0 on release must be learnt for an action by its press; a
        // parameter may be taught by any position of a fader.
        if (value > 0 || pendingTarget >= target::firstParam)
            mail.learnEvent.store(controllerEvent * 65536 + source);
    }
    // Note-offs are swallowed too, so the key used to teach leaves no hanging note.
    return true;
}

bool ControllerMap::applyMapped(int kind, int channel, int number, int value) noexcept
{
    const int index = channel * 128 + number;
    if (kind == statusController)
    {
        const int code = ccMap[static_cast<size_t>(index)].load();
        if (code < 0)
            return false;
        auto& last = lastCcValue[static_cast<size_t>(index)];
        if (code >= target::firstParam)
            setParameter(code, value);
        else if (value > 0 && last == 0) // an action fires when the controller leaves 0
            fireAction(code);
        last = static_cast<int8_t>(value);
        return true;
    }

    const auto& table = kind == statusProgram ? pcMap : noteMap;
    const int code = table[static_cast<size_t>(index)].load();
    if (code < 0)
        return false;
    if (kind == statusProgram || (kind == statusNoteOn && value > 0))
        fireAction(code);
    return true;
}

void ControllerMap::fireAction(int code) noexcept
{
    if (code >= 0 && code <= target::lastMemory)
        mail.pendingSlot.store(code);
    else if (code == target::nextSound)
        mail.pendingStep.store(1);
    else if (code == target::previousSound)
        mail.pendingStep.store(-1);
}

void ControllerMap::setParameter(int code, int value) noexcept
{
    const int row = code - target::firstParam;
    if (row >= numParams)
        return;
    auto* parameter = parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return;
    // The normalised value, as host automation sets it: a skewed control follows its skew and
    // an integer or choice steps through its range.
    parameter->setValueNotifyingHost(static_cast<float>(value) / 127.f);
    mail.lastCcParam.store(row);
}

// ---- the message thread --------------------------------------------------------------------------

bool ControllerMap::commitLearn(juce::uint32 nowMs)
{
    const int pending = mail.learnTarget.load();
    if (pending < 0)
        return false;

    if (const int event = mail.learnEvent.load(); event >= 0)
    {
        const int channel = (event / 256) % 256;
        const int number = event % 256;
        // Only a known target and a real source reach the tables: a stray code can neither wrap
        // in a 16-bit entry nor write outside a table.
        const bool committed = target::isValid(pending) && channel < 16 && number < 128;
        if (committed)
        {
            forget(pending); // a target keeps only the source just learnt
            tableOfKind(event / 65536)[static_cast<size_t>(channel * 128 + number)].store(
                static_cast<int16_t>(pending));
            mail.lastLearnTarget.store(pending);
        }
        mail.learnTarget.store(target::none);
        mail.learnEvent.store(-1);
        return committed;
    }

    // Unsigned difference: right across the 32-bit counter's wrap.
    if (nowMs - mail.learnStartMs.load() > learnTimeoutMs)
    {
        mail.learnTarget.store(target::none);
        mail.learnEvent.store(-1);
    }
    return false;
}

void ControllerMap::clear()
{
    for (auto* table : { &noteMap, &ccMap, &pcMap })
        for (auto& entry : *table)
            entry.store(target::none);
}

void ControllerMap::forget(int code)
{
    for (auto* table : { &noteMap, &ccMap, &pcMap })
        for (auto& entry : *table)
            if (entry.load() == code)
                entry.store(target::none);
}

ControllerMap::Table& ControllerMap::tableOfKind(int eventKind)
{
    if (eventKind == controllerEvent)
        return ccMap;
    if (eventKind == noteEvent)
        return noteMap;
    return pcMap;
}

// ---- the controller file -------------------------------------------------------------------------

ControllerMap::Entries ControllerMap::entries() const
{
    Entries all {};
    for (int index = 0; index < size; ++index)
    {
        const auto i = static_cast<size_t>(index);
        all[i] = noteMap[i].load();
        all[size + i] = ccMap[i].load();
        all[2 * size + i] = pcMap[i].load();
    }
    return all;
}

void ControllerMap::setEntry(size_t i, int16_t code)
{
    auto& table = i < size ? noteMap : i < 2 * size ? ccMap : pcMap;
    table[i % size].store(code);
}

bool ControllerMap::readFile(const juce::File& file, Entries& into)
{
    juce::MemoryBlock bytes;
    if (!readBytes(file, bytes))
        return false;

    auto& parsed = parsedFile();
    const std::scoped_lock lock(parsed.lock);
    if (parsed.path != file.getFullPathName() || parsed.bytes != bytes)
    {
        parsed.entries.fill(target::none);
        // Any document element is taken; its rows are read whatever their tag.
        const auto root = safexml::parse(bytes.getData(), bytes.getSize());
        parsed.isDocument = root != nullptr;
        if (root != nullptr)
            for (const auto* row : root->getChildIterator())
                readRow(*row, parsed.entries);
        parsed.path = file.getFullPathName();
        parsed.bytes = std::move(bytes);
    }
    if (parsed.isDocument)
        into = parsed.entries;
    return parsed.isDocument;
}

void ControllerMap::read(const juce::File& file)
{
    Entries fromFile;
    if (!readFile(file, fromFile))
        return;
    for (size_t i = 0; i < fromFile.size(); ++i)
        if (fromFile[i] >= 0)
            setEntry(i, fromFile[i]);
    saved = entries();
}

void ControllerMap::merge(const juce::File& file)
{
    Entries fromFile;
    if (!readFile(file, fromFile))
        return;
    const Entries now = entries();
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] == saved[i] && now[i] != fromFile[i])
            setEntry(i, fromFile[i]);
    saved = fromFile;
}

void ControllerMap::readRow(const juce::XmlElement& row, Entries& into)
{
    const auto type = row.getStringAttribute(typeAttr);
    // A channel or number out of range lands on the nearest one ("ch" 0 on channel 1, "num" 200
    // on number 127), so a row a hand or another program wrote a little off still counts.
    const int channel = std::clamp(intAttribute(row, channelAttr, 1), 1, 16);
    const int number = std::clamp(intAttribute(row, numberAttr, 0), 0, 127);

    int code = target::none;
    if (row.hasAttribute(paramAttr.toString()))
    {
        const int paramRow = paramIndex(row.getStringAttribute(paramAttr).toRawUTF8());
        code = paramRow >= 0 ? target::firstParam + paramRow : target::none;
    }
    else
        code = intAttribute(row, actionAttr, target::none);

    // A code outside the target table is skipped: nothing could act on it.
    if (!target::isValid(code))
        return;

    const int table = type == "note" ? 0 : type == "cc" ? 1 : 2;
    into[static_cast<size_t>(table * size + (channel - 1) * 128 + number)] = static_cast<int16_t>(code);
}

FileWrite ControllerMap::write(const juce::File& file)
{
    if (const auto kept = keepUnreadable(file); !kept.ok())
        return kept;
    const auto written = replaceFileContent(file, *toXml());
    if (written.ok())
        saved = entries();
    return written;
}

FileWrite ControllerMap::save(const juce::File& file)
{
    merge(file);
    return write(file);
}

std::unique_ptr<juce::XmlElement> ControllerMap::toXml() const
{
    auto root = std::make_unique<juce::XmlElement>(rootTag);
    const std::pair<const Table*, const char*> tables[] = { { &noteMap, "note" }, { &ccMap, "cc" }, { &pcMap, "pc" } };
    for (const auto& [table, type] : tables)
        for (int index = 0; index < size; ++index)
        {
            const int code = (*table)[static_cast<size_t>(index)].load();
            if (!target::isValid(code))
                continue;
            auto* row = root->createNewChildElement(rowTag);
            row->setAttribute(typeAttr, type);
            row->setAttribute(channelAttr, index / 128 + 1);
            row->setAttribute(numberAttr, index % 128);
            if (code < target::firstParam)
                row->setAttribute(actionAttr, code);
            else
                row->setAttribute(paramAttr, defs()[static_cast<size_t>(code - target::firstParam)].id);
        }
    return root;
}

// ---- texts for the editor ------------------------------------------------------------------------

juce::String ControllerMap::label(int code) const
{
    static constexpr const char* nn[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (!target::isValid(code))
        return {};
    for (int index = 0; index < size; ++index)
    {
        const auto i = static_cast<size_t>(index);
        const int number = index % 128;
        if (noteMap[i].load() == code)
            return "PAD " + juce::String(nn[number % 12]) + juce::String(number / 12 - 1) + channelSuffix(index);
        if (ccMap[i].load() == code)
            return "CC " + juce::String(number) + channelSuffix(index);
        if (pcMap[i].load() == code)
            return "PROGRAM " + juce::String(number + 1) + channelSuffix(index);
    }
    return {};
}

juce::StringArray ControllerMap::describe() const
{
    juce::StringArray lines;
    const auto add = [&](int code, const juce::String& name) {
        if (const auto source = label(code); source.isNotEmpty())
            lines.add(name + "  <-  " + source);
    };
    for (int memory = 0; memory <= target::lastMemory; ++memory)
        add(memory, "M" + juce::String(memory + 1));
    add(target::nextSound, "PROXIMO TIMBRE");
    add(target::previousSound, "TIMBRE ANTERIOR");
    const auto& table = defs();
    for (size_t row = 0; row < table.size() && row < static_cast<size_t>(numParams); ++row)
        add(target::firstParam + static_cast<int>(row), juce::String(table[row].name).toUpperCase());
    return lines;
}

} // namespace orx
