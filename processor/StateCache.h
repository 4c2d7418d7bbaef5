#pragma once

#include "processor/Memories.h"
#include "processor/SoundDocument.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>

namespace orx
{

// What the plug-in state is made from. The memories share their stored documents with the
// processor's (a stored document is never changed in place: storing makes a new one).
struct StateContents
{
    sounddoc::Contents sound;
    int currentMemory = -1;
    int currentFactory = -1;
    MemoryBank memories;
};

// True when both make the same state, to the bit: memories compare by their documents' identity,
// numbers by their bits.
bool sameState(const StateContents& a, const StateContents& b);
// The same, the parameters' values left out: what only the plug-in changes, never a host.
bool sameStateBesideParameters(const StateContents& a, const StateContents& b);

// The last state written, kept with what it was made from: a host that asks again while nothing
// changed (hosts ask while they set an instance up, and whenever they save) gets it without the
// document being built and written anew.
class StateCache
{
public:
    // Copies the blob kept for contents that make the same state into destData; false, with
    // destData untouched, when there is none.
    bool fetch(const StateContents& contents, juce::MemoryBlock& destData) const;
    void keep(const StateContents& contents, const juce::MemoryBlock& blob);
    void forget();

private:
    std::optional<StateContents> contents;
    juce::MemoryBlock blob;
};

// One cache for every instance in the process, holding the first state written in it. Hosts ask
// for a new instance's state before anything changed it, and every instance starts alike: each
// further instance finds its start-up state here. Any thread.
class SharedStateCache
{
public:
    bool fetch(const StateContents& contents, juce::MemoryBlock& destData) const;
    void keepIfEmpty(const StateContents& contents, const juce::MemoryBlock& blob);

private:
    mutable std::mutex mutex;
    StateCache cache;
    bool filled = false;
};

SharedStateCache& sharedStateCache();

} // namespace orx
