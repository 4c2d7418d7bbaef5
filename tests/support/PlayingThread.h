#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>
#include <utility>

namespace testing_support
{

// Plays a prepared processor on a thread of its own, as a host's audio thread does while its user
// works in the editor: notes held from the first block on (sixteen unless asked otherwise), blocks
// paced to real time, and whatever the host does before each block (automation, say). Counts the
// samples that are not finite and keeps the loudest one. Stops when it goes.
class PlayingThread
{
public:
    static constexpr int sixteenNotes = 16;
    using BeforeBlock = std::function<void(int blockNumber)>;

    PlayingThread(juce::AudioProcessor& processor, double sampleRate, int blockSize, int notes = sixteenNotes,
                  BeforeBlock beforeEachBlock = {})
        : proc(processor),
          rate(sampleRate),
          block(blockSize),
          heldNotes(notes),
          beforeBlock(std::move(beforeEachBlock)),
          worker([this] { play(); })
    {
    }

    ~PlayingThread() { stop(); }

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    int nonFiniteSamples() const { return nonFinite.load(); }
    float peak() const { return loudest.load(); }
    int blocks() const { return rendered.load(); }

private:
    void play()
    {
        juce::AudioBuffer<float> audio(juce::jmax(2, proc.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double>(block / rate);
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; running; ++n)
        {
            if (beforeBlock)
                beforeBlock(n);
            midi.clear();
            if (n == 0)
                for (int k = 0; k < heldNotes; ++k)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 40 + 3 * k, static_cast<juce::uint8>(100)), k);
            audio.clear();
            proc.processBlock(audio, midi);
            measure(audio);
            ++rendered;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
            std::this_thread::sleep_until(next);
        }
    }

    void measure(const juce::AudioBuffer<float>& audio)
    {
        float blockPeak = 0.f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float sample = audio.getSample(ch, i);
                if (!std::isfinite(sample))
                    ++nonFinite;
                else
                    blockPeak = juce::jmax(blockPeak, std::abs(sample));
            }
        if (blockPeak > loudest.load())
            loudest = blockPeak;
    }

    juce::AudioProcessor& proc;
    const double rate;
    const int block;
    const int heldNotes;
    const BeforeBlock beforeBlock;
    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 };
    std::atomic<int> rendered { 0 };
    std::atomic<float> loudest { 0.f };
    std::thread worker;
};

} // namespace testing_support
