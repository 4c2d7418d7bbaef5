/*
 * Each host listener is reached through a forwarder that turns a parameter change into a per-index
 * flag while a load is counted, and passes it on otherwise. announceHeld later clears the flags
 * and sends the flagged parameters' current values through the same forwarders, so repeated
 * changes to one parameter become one message. The load count, flags and listener pointers are
 * atomic, as threads share them without the lock, which guards the forwarder list.
 */
#include "processor/HostLoadGate.h"

#include <algorithm>

namespace orx
{

// Passes every call on to one host listener, but holds back the parameter changes made while a
// host load runs.
class HostLoadGate::Forwarder : public juce::AudioProcessorListener
{
public:
    Forwarder(HostLoadGate& owner, juce::AudioProcessorListener* target) : gate(owner), hostListener(target) {}

    juce::AudioProcessorListener* target() const { return hostListener.load(); }
    void attach(juce::AudioProcessorListener* target) { hostListener = target; }

    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override
    {
        if (gate.hostLoading())
        {
            gate.hold(index);
            return;
        }
        // Read once into a local, so an unwrap between the test and the call cannot make it null.
        if (auto* listener = hostListener.load())
            listener->audioProcessorParameterChanged(processor, index, value);
    }

    void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (auto* listener = hostListener.load())
            listener->audioProcessorChanged(processor, details);
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* processor, int index) override
    {
        if (auto* listener = hostListener.load())
            listener->audioProcessorParameterChangeGestureBegin(processor, index);
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* processor, int index) override
    {
        if (auto* listener = hostListener.load())
            listener->audioProcessorParameterChangeGestureEnd(processor, index);
    }

private:
    HostLoadGate& gate;
    std::atomic<juce::AudioProcessorListener*> hostListener;
};

HostLoadGate::HostLoadGate(juce::AudioProcessor& owner) : processor(owner) {}
HostLoadGate::~HostLoadGate() = default;

juce::AudioProcessorListener* HostLoadGate::wrap(juce::AudioProcessorListener* hostListener)
{
    if (hostListener == nullptr)
        return nullptr;
    const juce::ScopedLock lock(forwardersLock);
    for (const auto& forwarder : forwarders)
        if (forwarder->target() == hostListener)
            return forwarder.get();
    // A forwarder that was let go is taken up again rather than a new one made.
    for (const auto& forwarder : forwarders)
        if (forwarder->target() == nullptr)
        {
            forwarder->attach(hostListener);
            return forwarder.get();
        }
    // Held by pointer, so growing the vector does not move forwarders already handed out.
    forwarders.push_back(std::make_unique<Forwarder>(*this, hostListener));
    return forwarders.back().get();
}

juce::AudioProcessorListener* HostLoadGate::unwrap(juce::AudioProcessorListener* hostListener)
{
    if (hostListener == nullptr)
        return nullptr;
    const juce::ScopedLock lock(forwardersLock);
    for (const auto& forwarder : forwarders)
        if (forwarder->target() == hostListener)
        {
            // Only the target is cleared; the forwarder stays in the list for wrap to reuse.
            forwarder->attach(nullptr);
            return forwarder.get();
        }
    return nullptr;
}

HostLoadGate::HostLoad::HostLoad(HostLoadGate& owner) : gate(owner) { ++gate.hostLoads; }
HostLoadGate::HostLoad::~HostLoad() { --gate.hostLoads; }

void HostLoadGate::hold(int parameterIndex)
{
    // The cast makes a negative index huge, so -1 fails the same test as one past the end.
    if (static_cast<unsigned>(parameterIndex) >= held.size())
        return;
    // The flag goes up before anyHeld, so a scan started by anyHeld finds it.
    held[static_cast<size_t>(parameterIndex)] = true;
    anyHeld = true;
}

void HostLoadGate::announceHeld()
{
    if (!anyHeld.load() || hostLoading())
        return;
    // Cleared before the scan: a hold arriving meanwhile sets it again, and the next call catches
    // what this scan had passed.
    anyHeld = false;
    const auto& parameters = processor.getParameters();
    const int count = std::min(parameters.size(), static_cast<int>(held.size()));
    for (int i = 0; i < count; ++i)
        if (held[static_cast<size_t>(i)].exchange(false))
        {
            auto* parameter = parameters.getUnchecked(i);
            // If a load has begun since the check above, the forwarders flag this parameter again
            // for a later call.
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
        }
}

} // namespace orx
