#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sanitizehost
{

// Threads that, until stopped, each have an instance of a plug-in made through the toolkit's
// hosting, prepared and given a random program on the message thread (as hosts that play on worker
// threads do), play the sixteen-note chord on it for a few blocks, and have it released and
// destroyed on the message thread again. The message thread must keep dispatching until stop()
// returns.
class InstanceChurn
{
public:
    InstanceChurn(juce::AudioPluginFormatManager& formats, juce::PluginDescription description, double sampleRate,
                  int blockSize, int blocksPerRound);
    ~InstanceChurn();

    void start(int threads);
    // Asks the threads to finish their round; true once all have ended.
    bool stop();

    int rounds() const { return done.load(); }
    int failures() const { return failed.load(); }
    juce::String lastError() const
    {
        const juce::ScopedLock lock(errorLock);
        return error;
    }

private:
    void work(unsigned seed);

    juce::AudioPluginFormatManager& formats;
    const juce::PluginDescription description;
    const double rate;
    const int block;
    const int blocksPerRound;
    std::atomic<bool> running { false };
    std::atomic<int> active { 0 };
    std::atomic<int> done { 0 };
    std::atomic<int> failed { 0 };
    juce::String error; // written under errorLock
    mutable juce::CriticalSection errorLock;
    std::vector<std::thread> workers;
};

} // namespace sanitizehost
