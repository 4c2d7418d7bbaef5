#include "standalone/StateKeeper.h"

#include <utility>

namespace orx
{
namespace
{
// The shell's keys for the processor's state and for the last state file its menu used.
const char* const stateKey = "filterState";
const char* const stateFileKey = "lastStateFile";
} // namespace

StateKeeper::StateKeeper(std::function<juce::AudioProcessor*()> processorNow, std::function<void()> writeTheState,
                         juce::PropertiesFile& appSettings)
    : currentProcessor(std::move(processorNow)), writeState(std::move(writeTheState)), settings(appSettings)
{
    // The settings hold a state from the start (the one they held, or a first start's), so that
    // the menu making a new processor always shows as the state taken away.
    write();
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

void StateKeeper::watchCurrentProcessor()
{
    // A processor takes a listener once however often it is added: the one the app runs now is
    // watched, whether it is new or not, and one the menu replaced is gone with its listeners.
    if (auto* processor = currentProcessor())
        processor->addListener(this);
}

void StateKeeper::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        writeSoon();
}

void StateKeeper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // A state loaded from a file leaves the state key as it was and names the file; a processor
    // made anew takes the state key away.
    if (settings.getValue(stateKey) == writtenState && settings.getValue(stateFileKey) == writtenStateFile)
        return;
    watchCurrentProcessor();
    writeSoon();
}

void StateKeeper::writeSoon()
{
    if (!isTimerRunning())
        startTimer(writeDelayMs);
}

void StateKeeper::timerCallback()
{
    stopTimer();
    write();
}

void StateKeeper::write()
{
    writeState();
    writtenState = settings.getValue(stateKey);
    writtenStateFile = settings.getValue(stateFileKey);
}

} // namespace orx
