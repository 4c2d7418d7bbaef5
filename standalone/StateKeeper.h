#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace orx
{

// Keeps the app's settings file up to date with the processor's state soon after each change the
// user makes, so that an end the app does not see coming (a crash, kill -9, a power cut) loses
// only the last moments of work.
//
// A change is what the processor itself announces to whoever runs it (the notice a host hears:
// every parameter the user moves, every memory stored, every sound chosen; see UserWork), and what
// the app's own menu does to the processor: a state loaded from a file, or the processor replaced
// by a new one. The state is written at most writeDelayMs after the first change not yet written,
// then again after the next: a knob held and turned is written about once a second, and nothing
// is written while nothing changes. The state is written once when the keeper starts.
//
// Message thread.
class StateKeeper : private juce::AudioProcessorListener, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int writeDelayMs = 1000;

    // currentProcessor: the processor the app runs now (the app's menu may replace it).
    // writeState: puts its state into the settings and the settings onto the disk.
    // settings: the app's settings, which the app's menu changes when it loads a state from a
    // file ("lastStateFile") or replaces the processor (and with it "filterState").
    StateKeeper(std::function<juce::AudioProcessor*()> currentProcessor, std::function<void()> writeState,
                juce::PropertiesFile& settings);
    ~StateKeeper() override;
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

private:
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void watchCurrentProcessor();
    void writeSoon();
    void write();

    std::function<juce::AudioProcessor*()> currentProcessor;
    std::function<void()> writeState;
    juce::PropertiesFile& settings;
    // The settings the menu changes, as they were after the last write.
    juce::String writtenState, writtenStateFile;
};

} // namespace orx
