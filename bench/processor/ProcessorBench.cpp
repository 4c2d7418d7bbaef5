#include "factory/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <time.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;
constexpr int chordSize = 16;
constexpr int firstKey = 40; // 16 keys from E2 up, a wide two-hand spread

// The factory sound that costs the most with 16 held notes, and a light one in which all 16
// voices still sound. Found with heaviestFactorySearch (below) on the reference machine: the
// costliest sounds are two-operator FM on both oscillators, a cluster within about 5% of each
// other whose order changes from run to run. "Bright Combo" is in that cluster and holds its
// level (sustain 1), so its cost does not fall while the benchmark runs.
// "Sunset Sweep" was the cheapest with 16 voices sounding in two of three searches. Rerun the
// search and update these when the bank or the engine changes a lot.
constexpr const char* heaviestSound = "Bright Combo";
constexpr const char* lightSound = "Sunset Sweep";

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

// Index of a factory sound by name, -1 when the bank has none of that name.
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

    // Makes the named factory sound current; false when there is none of that name.
    bool load(const char* name)
    {
        const int index = factoryIndex(name);
        if (index < 0)
            return false;
        processor->setCurrentProgram(index);
        renderBlock(); // the next block takes the sound (and switches engines)
        return true;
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

bool loadOrSkip(benchmark::State& state, Rig& rig, const char* name)
{
    if (rig.load(name))
        return true;
    state.SkipWithError((std::string("no factory sound named ") + name).c_str());
    return false;
}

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
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
    rig.renderSeconds(1.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdleHeaviest);

// The same ten seconds after the last note of the heaviest sound ended: tails decaying into
// denormals would show here as a rise over processIdleHeaviest.
void processIdleAfterNotes(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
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
    if (!loadOrSkip(state, rig, lightSound))
        return;
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(0.5);
    measureBlocks(state, rig);
}
BENCHMARK(process16Light);

void process16Heaviest(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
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
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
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

// Share of one core that 16 held notes of a factory sound take, over seconds of audio after the
// attack; also tells whether all 16 voices still sounded at the end.
std::pair<double, bool> heldChordCost(Rig& rig, const char* name, double seconds)
{
    rig.processor->prepareToPlay(sampleRate, blockSize); // fresh engines, no voices
    rig.load(name); // a name from the bank itself
    rig.keys(firstKey, chordSize, true);
    rig.renderSeconds(0.25);
    const double start = threadCpuSeconds();
    rig.renderSeconds(seconds);
    const double share = (threadCpuSeconds() - start) / seconds * 100.0;
    return { share, rig.processor->meters.voices.load() == chordSize };
}

// Not a figure to track: the one-off search that named heaviestSound and lightSound. A quick
// pass over every factory sound, then the 20 most expensive measured again, the least of three
// longer runs each (the least is the one other processes disturbed least). The label names the
// five most expensive sounds and the cheapest one with all 16 voices sounding. Takes a minute or
// two; run it alone with --benchmark_filter=heaviestFactorySearch.
void heaviestFactorySearch(benchmark::State& state)
{
    constexpr size_t finalists = 20;
    const auto& bank = orx::factoryBank();
    std::vector<std::pair<double, std::string>> costs; // share of a core, name
    std::pair<double, std::string> lightest { 1e9, "" };
    Rig rig;
    for (auto _ : state)
    {
        for (const auto& preset : bank)
        {
            const auto [share, allVoices] = heldChordCost(rig, preset.name, 0.25);
            costs.emplace_back(share, preset.name);
            if (allVoices && share < lightest.first)
                lightest = { share, preset.name };
        }
        std::sort(costs.rbegin(), costs.rend());
        costs.resize(std::min(finalists, costs.size()));
        for (auto& [share, name] : costs)
        {
            share = 1e9;
            for (int run = 0; run < 3; ++run)
                share = std::min(share, heldChordCost(rig, name.c_str(), 1.0).first);
        }
        std::sort(costs.rbegin(), costs.rend());
    }
    std::string label = "heaviest:";
    for (size_t i = 0; i < std::min<size_t>(5, costs.size()); ++i)
        label += " \"" + costs[i].second + "\" " + std::to_string(costs[i].first).substr(0, 5) + "%";
    label += "; lightest with 16 voices: \"" + lightest.second + "\" " + std::to_string(lightest.first).substr(0, 5) + "%";
    state.SetLabel(label);
}
BENCHMARK(heaviestFactorySearch)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
