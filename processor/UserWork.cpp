/*
 * Compares the present state with the last known one to decide what the host must be told and
 * whether the user has work here. look() adds what changed to the owed flags, which the take
 * functions hand out once, while the calls for host loads move the known state without owing
 * anything. start() has to come first, since it sets the states both comparisons rely on.
 */
#include "processor/UserWork.h"

namespace orx
{

UserWork::UserWork(const HostLoadGate& hostGate, ParameterHost host) : gate(hostGate), parameterHost(host) {}

UserWork::ParameterHost UserWork::parameterHostOf(juce::AudioProcessor::WrapperType format)
{
    switch (format)
    {
        case juce::AudioProcessor::wrapperType_LV2: return ParameterHost::hearsValues;
        case juce::AudioProcessor::wrapperType_Standalone: return ParameterHost::none;
        default: return ParameterHost::recordsEdits;
    }
}

void UserWork::start(const StateContents& startupContents)
{
    startup = startupContents;
    known = startupContents;
}

bool UserWork::look(const StateContents& now)
{
    // Read and cleared in one step, so a move flagged by another thread meanwhile is kept for the
    // next look.
    const bool moved = parameterMoved.exchange(false);
    const bool changed = !sameStateBesideParameters(now, known);
    known = now;
    if (!moved && !changed)
        return false;
    workHeld = true;
    // A parameter move alone owes no notice to a host that records edits, but does to the others.
    noticeOwed = noticeOwed || changed || parameterHost != ParameterHost::recordsEdits;
    actOwed = actOwed || changed;
    return true;
}

bool UserWork::takeNoticeOwed() { return std::exchange(noticeOwed, false); }
bool UserWork::takeActOwed() { return std::exchange(actOwed, false); }

void UserWork::hostRestoredState(const StateContents& now)
{
    knowAsHost(now);
    workHeld = true;
}

void UserWork::hostChoseProgram(const StateContents& now)
{
    knowAsHost(now);
    hostChoseAProgram = true;
    playedSinceHostProgram = false;
}

void UserWork::knowAsHost(const StateContents& now)
{
    // What the user changed before the host's load was taken in by a look just before it.
    known = now;
    parameterMoved = false;
}

void UserWork::blockPlayed()
{
    // A store only when it changes something: most blocks find it set already.
    if (!playedSinceHostProgram.load(std::memory_order_relaxed))
        playedSinceHostProgram = true;
}

bool UserWork::mayGiveWayToUnreadableState(const StateContents& now) const
{
    // Compares parameter values too, so an instance brought back exactly to its start qualifies
    // even with workHeld set.
    if (sameState(now, startup))
        return true;
    return !workHeld && !(hostChoseAProgram && playedSinceHostProgram.load());
}

void UserWork::audioProcessorParameterChanged(juce::AudioProcessor*, int, float)
{
    const bool byTheUser = parameterHost == ParameterHost::none || juce::MessageManager::existsAndIsCurrentThread();
    if (byTheUser && !gate.hostLoading())
        parameterMoved = true;
}

} // namespace orx
