#include "processor/StateCache.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace orx
{
namespace
{
// Numbers compare by their bits: 0.0 and -0.0, or 1e-30 and a value equal to it within a
// tolerance, are written as different texts.
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool sameSteps(const sounddoc::Steps& a, const sounddoc::Steps& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), [](const kyv::SeqStep& x, const kyv::SeqStep& y) {
        return x.semis == y.semis && sameBits(x.vel, y.vel) && sameBits(x.gate, y.gate) && x.rest == y.rest
               && x.tie == y.tie;
    });
}

bool sameSoundBesideValues(const sounddoc::Contents& a, const sounddoc::Contents& b)
{
    return a.name == b.name && a.category == b.category && a.chord == b.chord && sameSteps(a.steps, b.steps);
}

// A stored document is never changed in place (storing, importing or restoring makes a new one),
// so the same tree is the same document, and another tree may be written differently.
bool sameMemory(const MemorySlot& a, const MemorySlot& b) { return a.name == b.name && a.state == b.state; }
} // namespace

bool sameState(const StateContents& a, const StateContents& b)
{
    return sameStateBesideParameters(a, b)
           && std::equal(a.sound.values.begin(), a.sound.values.end(), b.sound.values.begin(), sameBits);
}

bool sameStateBesideParameters(const StateContents& a, const StateContents& b)
{
    // The cheap parts first: most changes show in them.
    if (a.currentMemory != b.currentMemory || a.currentFactory != b.currentFactory
        || !sameSoundBesideValues(a.sound, b.sound))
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

void StateCache::forget()
{
    contents.reset();
    blob.reset();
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
