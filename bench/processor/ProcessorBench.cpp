#include "factory/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <time.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;
constexpr int chordSize = 16;
constexpr int firstKey = 40; // 16 keys from E2 up, a wide two-hand spread

// The factory sound that costs the most with 16 held notes, and a light one in which all 16
// voices still sound. Found by running heaviestFactorySearch (below) once on the reference
// machine; rerun it and update these when the bank or the engine changes a lot.
constexpr const char* heaviestSound = "Bright Combo";
constexpr const char* lightSound = "Ensemble 79";

// Time of the bank's first build, taken before main so that nothing has built it yet.
double timeFirstBankBuild()
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(orx::factoryBank().size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
const double bankBuildSeconds = timeFirstBankBuild();

// The processor's parameter tree and timer need the toolkit's message infrastructure; nothing
// here runs the message loop, so the processor's timer never fires during a benchmark. It is
// never shut down: at exit the toolkit's shutdown would run after statics it relies on are gone.
void ensureToolkit()
{
    static const auto* toolkit = new juce::ScopedJuceInitialiser_GUI;
    benchmark::DoNotOptimize(toolkit);
}

// Index of a factory sound by name; "Init" (or an unknown name) means every parameter at its
// default, which is what the processor holds when a sound document gives no values.
int factoryIndex(const char* name)
{
    const auto& bank = orx::factoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
        if (std::strcmp(bank[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Real-time factor (audio seconds per CPU second, "x_realtime") and the share of one core
// ("core_pct"), from the audio rendered and the CPU time this thread spent rendering it.
void reportRealTime(benchmark::State& state, double audioSeconds, double cpuSeconds)
{
    state.counters["x_realtime"] = audioSeconds / cpuSeconds;
    state.counters["core_pct"] = 100.0 * cpuSeconds / audioSeconds;
}

// A prepared processor at 48 kHz with 512-sample blocks, driven as a host drives it.
struct Rig
{
    Rig()
    {
        ensureToolkit();
        processor = std::make_unique<orx::OrnivaProcessor>();
        processor->prepareToPlay(sampleRate, blockSize);
        buffer.setSize(2, blockSize);
    }

    void load(const char* name)
    {
        const int index = factoryIndex(name);
        if (index >= 0)
            processor->setCurrentProgram(index);
        else
            processor->loadSoundState(juce::ValueTree("SOUND"));
        renderBlock(); // the next block takes the sound (and switches engines)
    }

    void keys(int from, int count, bool down)
    {
        for (int k = from; k < from + count; ++k)
            midi.addEvent(down ? juce::MidiMessage::noteOn(1, k, static_cast<juce::uint8>(100))
                               : juce::MidiMessage::noteOff(1, k),
                          0);
        renderBlock();
    }

    void renderBlock()
    {
        processor->processBlock(buffer, midi);
        midi.clear();
    }

    void renderSeconds(double seconds)
    {
        for (double t = 0.0; t < seconds; t += blockSeconds)
            renderBlock();
    }

    std::unique_ptr<orx::OrnivaProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Renders blocks while the rig holds what the benchmark set up; the attack is over first.
void measureBlocks(benchmark::State& state, Rig& rig)
{
    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        rig.renderBlock();
        benchmark::DoNotOptimize(rig.buffer.getReadPointer(0));
    }
    const double cpu = threadCpuSeconds() - start;
    state.counters["voices"] = rig.processor->meters.voices.load();
    reportRealTime(state, static_cast<double>(state.iterations()) * blockSeconds, cpu);
}

// A fresh instance with its first factory sound, no notes.
void processIdle(benchmark::State& state)
{
    Rig rig;
    rig.renderSeconds(1.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdle);

// The heaviest sound before any note: its effects run even when no voice sounds.
void processIdleHeaviest(benchmark::State& state)
{
    Rig rig;
    rig.load(heaviestSound);
    rig.renderSeconds(1.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdleHeaviest);

// The same ten seconds after the last note of the heaviest sound ended: tails decaying into
// denormals would show here as a rise over processIdleHeaviest.
void processIdleAfterNotes(benchmark::State& state)
{
    Rig rig;
    rig.load(heaviestSound);
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(1.0);
    rig.keys(firstKey, chordSize, false);
    rig.renderSeconds(10.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdleAfterNotes);

void process16Light(benchmark::State& state)
{
    Rig rig;
    rig.load(lightSound);
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(0.5);
    measureBlocks(state, rig);
}
BENCHMARK(process16Light);

void process16Heaviest(benchmark::State& state)
{
    Rig rig;
    rig.load(heaviestSound);
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(0.5);
    measureBlocks(state, rig);
}
BENCHMARK(process16Heaviest);

// 16 held notes in the engine that a sound change just made idle, 16 more in the new active
// one: both engines render 16 voices each.
void process32EngineSwitch(benchmark::State& state)
{
    Rig rig;
    rig.load(heaviestSound);
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(0.25);
    rig.load(heaviestSound);
    rig.keys(firstKey + chordSize, chordSize, true);
    rig.renderSeconds(0.25);
    measureBlocks(state, rig);
}
BENCHMARK(process32EngineSwitch);

// A whole processor made and destroyed: parameter tree, 17 factory loads for the current sound
// and the memories. The bank itself is built once per process; its first build is reported as a
// counter (in seconds).
void processorConstruction(benchmark::State& state)
{
    ensureToolkit();
    for (auto _ : state)
    {
        auto processor = std::make_unique<orx::OrnivaProcessor>();
        benchmark::DoNotOptimize(processor.get());
    }
    state.counters["bank_build_s"] = bankBuildSeconds;
}
BENCHMARK(processorConstruction)->Unit(benchmark::kMillisecond);

// One factory sound made current, cycling through the whole bank.
void factorySoundLoad(benchmark::State& state)
{
    ensureToolkit();
    orx::OrnivaProcessor processor;
    const int bankSize = processor.getNumPrograms();
    int index = 0;
    for (auto _ : state)
    {
        processor.setCurrentProgram(index);
        index = (index + 1) % bankSize;
    }
}
BENCHMARK(factorySoundLoad)->Unit(benchmark::kMicrosecond);

// Not a figure to track: the one-off search that named heaviestSound and lightSound. Plays 16
// held notes of every factory sound and times half a second of it after the attack; reports the
// most expensive sound, and the cheapest one with all 16 voices sounding, as the label. Takes
// about half a minute; run it alone with --benchmark_filter=heaviestFactorySearch.
void heaviestFactorySearch(benchmark::State& state)
{
    const auto& bank = orx::factoryBank();
    std::string heaviest, lightest;
    double most = 0.0, least = 1e9;
    Rig rig;
    for (auto _ : state)
        for (size_t i = 0; i < bank.size(); ++i)
        {
            rig.processor->prepareToPlay(sampleRate, blockSize); // fresh engines, no voices
            rig.load(bank[i].name);
            rig.keys(firstKey, chordSize, true);
            rig.renderSeconds(0.25);
            const auto start = std::chrono::steady_clock::now();
            rig.renderSeconds(0.5);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > most)
            {
                most = seconds;
                heaviest = bank[i].name;
            }
            if (seconds < least && rig.processor->meters.voices.load() == chordSize)
            {
                least = seconds;
                lightest = bank[i].name;
            }
        }
    state.SetLabel("heaviest \"" + heaviest + "\" " + std::to_string(most / 0.5 * 100.0)
                   + "% of a core; lightest with 16 voices \"" + lightest + "\" "
                   + std::to_string(least / 0.5 * 100.0) + "%");
}
BENCHMARK(heaviestFactorySearch)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
