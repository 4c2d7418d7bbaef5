#include "processor/PluginState.h"

#include "processor/SoundDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    if (data == nullptr)
        return {};
    // The toolkit checks the wrapper and parses the text itself, never a file it names.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return {};
    auto document = juce::ValueTree::fromXml(*xml);
    return document.hasType(root) ? document : juce::ValueTree();
}

MemoryBank readMemories(const juce::ValueTree& document)
{
    MemoryBank memories;
    for (const auto& child : document.getChildWithName(memoriesElement))
    {
        const int index = child.getProperty(slot, -1);
        if (!isMemorySlot(index))
            continue;
        auto& m = memories[static_cast<size_t>(index)];
        m.name = child.getProperty(sounddoc::name, juce::String()).toString();
        m.state = child.createCopy();
    }
    return memories;
}

int readIndex(const juce::ValueTree& document, const juce::Identifier& property, int highest)
{
    const int index = document.getProperty(property, -1);
    return index >= -1 && index <= highest ? index : -1;
}

} // namespace orx::pluginstate
