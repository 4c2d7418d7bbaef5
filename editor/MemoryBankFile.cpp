#include "editor/MemoryBankFile.h"

#include "processor/PluginState.h"
#include "processor/SafeXml.h"

namespace orx::bankfile
{

juce::File target(const juce::File& chosen) { return chosen.withFileExtension(extension); }

juce::ValueTree make(const MemoryBank& memories)
{
    juce::ValueTree bank(memoriesType);
    for (int i = 0; i < numMemories; ++i)
    {
        const auto& memory = memories[static_cast<size_t>(i)];
        if (!memory.isFilled())
            continue;
        auto sound = memory.state.createCopy();
        sound.setProperty(slot, i, nullptr);
        bank.appendChild(sound, nullptr);
    }
    return bank;
}

FileWrite write(const MemoryBank& memories, const juce::File& file)
{
    return replaceFileContent(file, *make(memories).createXml());
}

std::optional<int> read(const juce::File& file, MemoryBank& memories)
{
    // Bounded in size, nesting and encoding, and never allowed to open another file.
    const auto bank = safexml::readTreeFile(file);
    if (!bank.hasType(memoriesType))
        return std::nullopt;

    // Placed as the plug-in state places the same copies.
    return pluginstate::takeMemories(bank, memories);
}

} // namespace orx::bankfile
