#include "processor/StateCache.h"

namespace orx
{
namespace
{
bool sameMemory(const MemorySlot& a, const MemorySlot& b)
{
    return a.name == b.name && (a.state == b.state || a.state.isEquivalentTo(b.state));
}
} // namespace

bool sameState(const StateContents& a, const StateContents& b)
{
    // The cheap parts first: most changes show in them.
    if (a.currentMemory != b.currentMemory || a.currentFactory != b.currentFactory || !(a.sound == b.sound))
        return false;
    for (size_t i = 0; i < a.memories.size(); ++i)
        if (!sameMemory(a.memories[i], b.memories[i]))
            return false;
    return true;
}

bool StateCache::fetch(const StateContents& wanted, juce::MemoryBlock& destData) const
{
    if (!contents || !sameState(*contents, wanted))
        return false;
    destData = blob;
    return true;
}

void StateCache::keep(const StateContents& madeFrom, const juce::MemoryBlock& written)
{
    contents = madeFrom;
    blob = written;
}

bool SharedStateCache::fetch(const StateContents& contents, juce::MemoryBlock& destData) const
{
    const std::lock_guard lock(mutex);
    return filled && cache.fetch(contents, destData);
}

void SharedStateCache::keepIfEmpty(const StateContents& contents, const juce::MemoryBlock& blob)
{
    const std::lock_guard lock(mutex);
    if (filled)
        return;
    cache.keep(contents, blob);
    filled = true;
}

SharedStateCache& sharedStateCache()
{
    static SharedStateCache cache;
    return cache;
}

} // namespace orx
