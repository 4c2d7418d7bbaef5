#include "standalone/StateKeeper.h"

#include <algorithm>
#include <utility>

namespace orx
{
namespace
{
// The shell's keys for the processor's state and for the last state file its menu used.
const char* const stateKey = "filterState";
const char* const stateFileKey = "lastStateFile";
} // namespace

StateKeeper::StateKeeper(std::function<OrnivaProcessor*()> processorNow, std::function<void()> writeTheState,
                         juce::PropertiesFile& appSettings)
    : currentProcessor(std::move(processorNow)), writeState(std::move(writeTheState)), settings(appSettings)
{
    writtenState = ownValue(stateKey);
    writtenStateFile = ownValue(stateFileKey);
    watchCurrentProcessor();
    settings.addChangeListener(this);
}

StateKeeper::~StateKeeper()
{
    settings.removeChangeListener(this);
    stopTimer();
    if (auto* processor = currentProcessor())
        processor->removeListener(this);
}

void StateKeeper::userActed()
{
    // The act may have been the processor made anew.
    watchCurrentProcessor();
    writeWithin(0);
}

juce::String StateKeeper::ownValue(const juce::String& key) const
{
    // Not the fallback's: the app's "common" settings read the same file, and still hold what it
    // held at the start after the settings' own value is taken away.
    return settings.getAllProperties()[key];
}

void StateKeeper::watchCurrentProcessor()
{
    // A processor takes a listener once however often it is added: the one the app runs now is
    // watched, whether it is new or not, and one the menu replaced is gone with its listeners.
    if (auto* processor = currentProcessor())
        processor->addListener(this);
}

void StateKeeper::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (!details.nonParameterStateChanged)
        return;
    auto* processor = currentProcessor();
    if (processor != nullptr && processor->announcingAnAct())
        writeWithin(0);
    else
        writeSoon();
}

void StateKeeper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The menu may have made a new processor, whatever the settings hold by now (a write due
    // before the reset may have put the new processor's state there already).
    watchCurrentProcessor();
    // A state loaded from a file leaves the state key as it was and names the file; a processor
    // made anew takes the state key away.
    if (ownValue(stateKey) == writtenState && ownValue(stateFileKey) == writtenStateFile)
        return;
    writeWithin(0);
}

void StateKeeper::writeSoon()
{
    if (!isTimerRunning())
        writeWithin(writeDelayMs);
}

void StateKeeper::writeWithin(int delayMs)
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto sinceLastWrite = now - lastWriteMs;
    const int spacingLeft = sinceLastWrite >= static_cast<juce::uint32>(actSpacingMs)
                                ? 0
                                : actSpacingMs - static_cast<int>(sinceLastWrite);
    const int wait = std::max(spacingLeft, delayMs);
    if (wait == 0)
    {
        stopTimer();
        write();
        return;
    }
    // A write due no later is waiting already.
    if (isTimerRunning() && static_cast<juce::int32>(writeDueMs - now) <= wait)
        return;
    writeDueMs = now + static_cast<juce::uint32>(wait);
    startTimer(wait);
}

void StateKeeper::timerCallback()
{
    stopTimer();
    write();
}

void StateKeeper::write()
{
    writeState();
    lastWriteMs = juce::Time::getMillisecondCounter();
    writtenState = ownValue(stateKey);
    writtenStateFile = ownValue(stateFileKey);
}

} // namespace orx
