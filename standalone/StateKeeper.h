#pragma once

#include "processor/PluginProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace orx
{

// Keeps the app's settings file up to date with the processor's state as the user works, so that
// an end the app does not see coming (a crash, kill -9, a power cut) loses as little as can be.
//
// A change is what the processor itself announces to whoever runs it (the notice a host hears:
// every parameter the user moves, every memory stored, every sound chosen; see UserWork), and what
// the app's own menu does to the processor: a state loaded from a file, or the processor replaced
// by a new one. What the user does in one act (a memory stored, a sound chosen or saved, a bank
// imported, a chord learnt, a state loaded, the processor made anew) is written at once, at most
// once every actSpacingMs (a drag across the step grid sets a step on every tick). Values on their
// way (a knob held and turned) are written at most writeDelayMs after the first change not yet
// written, then again after the next: about once a second while the knob turns. Nothing is written
// while nothing changes: not even as the keeper starts.
//
// Message thread.
class StateKeeper : private juce::AudioProcessorListener, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int writeDelayMs = 1000;
    static constexpr int actSpacingMs = 250;

    // currentProcessor: the processor the app runs now (the app's menu may replace it).
    // writeState: puts its state into the settings and the settings onto the disk.
    // settings: the app's settings, which the app's menu changes when it loads a state from a
    // file ("lastStateFile") or replaces the processor (and with it "filterState").
    StateKeeper(std::function<OrnivaProcessor*()> currentProcessor, std::function<void()> writeState,
                juce::PropertiesFile& settings);
    ~StateKeeper() override;
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // The user's act the processor does not announce: a state the menu loaded from a file (the
    // same file again leaves the settings as they were), the processor the menu made anew.
    void userActed();

private:
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void watchCurrentProcessor();
    juce::String ownValue(const juce::String& key) const;
    void writeSoon();
    void writeWithin(int delayMs);
    void write();

    std::function<OrnivaProcessor*()> currentProcessor;
    std::function<void()> writeState;
    juce::PropertiesFile& settings;
    // The settings the menu changes, as they were after the last write.
    juce::String writtenState, writtenStateFile;
    juce::uint32 lastWriteMs = 0;
    juce::uint32 writeDueMs = 0; // when the timer, while it runs, writes
};

} // namespace orx
