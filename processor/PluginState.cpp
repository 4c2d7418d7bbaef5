/*
 * Packs the current sound, two indices and the filled memories into one tree wrapped as binary
 * XML, and unpacks such bytes again. The tree from makeDocument is what writeBlob serialises; the
 * tree from readBlob is what readMemories and readIndex take apart. The functions share no state,
 * and unusable input comes back as an invalid tree, -1 or an empty memory rather than as an error.
 */
#include "processor/PluginState.h"

#include "processor/DocumentNumber.h"
#include "processor/SafeXml.h"
#include "processor/SoundDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace orx::pluginstate
{

juce::ValueTree makeDocument(int currentMemory, int currentFactory, const juce::ValueTree& sound,
                             const MemoryBank& memories)
{
    juce::ValueTree document(root);
    document.setProperty(version, formatVersion, nullptr);
    document.setProperty(memory, currentMemory, nullptr);
    document.setProperty(factory, currentFactory, nullptr);
    document.appendChild(sound, nullptr);

    juce::ValueTree stored(memoriesElement);
    for (int i = 0; i < numMemories; ++i)
    {
        const auto& m = memories[static_cast<size_t>(i)];
        if (!m.isFilled())
            continue;
        // A ValueTree is a handle to shared data and a node can have only one parent, so a deep
        // copy is marked and appended; the bank's own tree stays untouched.
        auto copy = m.state.createCopy();
        copy.setProperty(slot, i, nullptr);
        stored.appendChild(copy, nullptr);
    }
    document.appendChild(stored, nullptr);
    return document;
}

void writeBlob(const juce::ValueTree& document, juce::MemoryBlock& destData)
{
    destData.reset();
    if (const auto xml = document.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destData);
}

juce::ValueTree readBlob(const void* data, int sizeInBytes)
{
    // The toolkit's wrapper, read here rather than by the toolkit, whose reader hands the text to
    // its parser without checking that it is UTF-8.
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != blobMagic)
        return {};
    // Read as signed, so a stated length of 0x80000000 or more turns negative and is refused with
    // zero.
    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return {};

    // The text runs for the stated length, or to the end of the block, or to a zero byte.
    const char* text = bytes + headerBytes;
    // The stated length is capped by what the block holds: a 100-byte block that claims 500 bytes
    // of text yields 92.
    const auto available = static_cast<std::size_t>(std::min(length, sizeInBytes - headerBytes));
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, available));
    auto document = safexml::parseTree(text, zero != nullptr ? static_cast<std::size_t>(zero - text) : available);
    return document.hasType(root) ? document : juce::ValueTree();
}

MemoryBank readMemories(const juce::ValueTree& document)
{
    MemoryBank memories;
    // Without the element this passes an invalid tree, which has no children, so the bank stays
    // empty.
    takeMemories(document.getChildWithName(memoriesElement), memories);
    return memories;
}

int takeMemories(const juce::ValueTree& parent, MemoryBank& memories)
{
    // Only the last copy for each memory is re-made: a document may hold thousands.
    std::array<juce::ValueTree, numMemories> last;
    int placed = 0;
    for (const auto& child : parent)
        if (const int index = memorySlotOf(child); index >= 0)
        {
            // Slots 3, 3 and 5 leave two entries here but count as three placed.
            last[static_cast<size_t>(index)] = child;
            ++placed;
        }
    for (int index = 0; index < numMemories; ++index)
    {
        const auto& copy = last[static_cast<size_t>(index)];
        if (!copy.isValid())
            continue;
        auto& memory = memories[static_cast<size_t>(index)];
        memory.name = sounddoc::storableText(copy.getProperty(sounddoc::name, juce::String()).toString());
        memory.state = sounddoc::remake(copy);
        memory.state.setProperty(slot, index, nullptr);
    }
    return placed;
}

int memorySlotOf(const juce::ValueTree& copy)
{
    const int index = docnum::intOr(copy.getProperty(slot), -1);
    return isMemorySlot(index) && copy.hasType(sounddoc::sound) ? index : -1;
}

int readIndex(const juce::ValueTree& document, const juce::Identifier& property, int highest)
{
    const int index = docnum::intOr(document.getProperty(property), -1);
    // -1 is itself an accepted value, meaning none; with highest 15, a stored 15 is kept and 16
    // becomes -1.
    return index >= -1 && index <= highest ? index : -1;
}

} // namespace orx::pluginstate
