#include "processor/UserWork.h"

namespace orx
{

UserWork::UserWork(const HostLoadGate& hostGate, bool announceParametersToHost)
    : gate(hostGate), announceParameters(announceParametersToHost)
{
}

void UserWork::start(const StateContents& startupContents)
{
    startup = startupContents;
    known = startupContents;
}

bool UserWork::look(const StateContents& now)
{
    const bool moved = parameterMoved.exchange(false);
    const bool changed = !sameStateBesideParameters(now, known);
    known = now;
    if (!moved && !changed)
        return false;
    workHeld = true;
    noticeOwed = noticeOwed || changed || announceParameters;
    return true;
}

bool UserWork::takeNoticeOwed() { return std::exchange(noticeOwed, false); }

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
    if (sameState(now, startup))
        return true;
    return !workHeld && !(hostChoseAProgram && playedSinceHostProgram.load());
}

void UserWork::audioProcessorParameterChanged(juce::AudioProcessor*, int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread() && !gate.hostLoading())
        parameterMoved = true;
}

} // namespace orx
