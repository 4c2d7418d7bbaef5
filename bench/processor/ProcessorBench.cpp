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
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <time.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;
constexpr int chordSize = 16;
constexpr int lowestKey = 36;  // C2 ..
constexpr int keyStep = 4;     // .. C7 in major thirds: a player's wide two-hand chord
constexpr double attackSeconds = 3.5; // longer than the slowest attack of any factory sound

// The factory sound that costs the most with 16 held notes, and a light one in which all 16
// voices still sound. Found with heaviestFactorySearch (below) on the reference machine: the
// costliest sounds (supersaw, drive into the "LADDER" voicing, two-operator FM into a moving
// state-variable cutoff) lie within the noise of a shared machine of each other, and the order
// at the top changes from run to run; "Slow Breath" is among them and holds its level. Rerun
// the search and update these when the bank or the engine changes a lot.
constexpr const char* heaviestSound = "Slow Breath";
constexpr const char* lightSound = "Bright Hymn";
// The dual-wavetable organ that was the heaviest sound before the wavetable read was reworked.
constexpr const char* organSound = "Sunday Organ";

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

    // The 16-note chord pressed or released in one block.
    void chord(bool down)
    {
        for (int k = 0; k < chordSize; ++k)
            key(lowestKey + keyStep * k, down);
        renderBlock();
    }

    void key(int number, bool down)
    {
        midi.addEvent(down ? juce::MidiMessage::noteOn(1, number, static_cast<juce::uint8>(100))
                           : juce::MidiMessage::noteOff(1, number),
                      0);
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

// The heaviest sound before any note: its effects are all that could run.
void processIdleHeaviest(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
    rig.renderSeconds(1.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdleHeaviest);

// The organ ten seconds after its 16 notes ended (its release is short): tails decaying into
// denormals, or stages that never go quiet again, show here as a rise over processIdleHeaviest.
// Its reverb is such a stage: under flush-to-zero the network keeps circulating values near the
// smallest normal float, so the effects keep running, exactly as they always did.
void processIdleAfterNotes(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, organSound))
        return;
    rig.chord(true);
    rig.renderSeconds(1.0);
    rig.chord(false);
    rig.renderSeconds(10.0);
    measureBlocks(state, rig);
}
BENCHMARK(processIdleAfterNotes);

// One held note of the start-up sound: the cost that does not scale with the voices.
void processOneNote(benchmark::State& state)
{
    Rig rig;
    rig.key(60, true);
    rig.renderBlock();
    rig.renderSeconds(0.5);
    measureBlocks(state, rig);
}
BENCHMARK(processOneNote);

void process16Light(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, lightSound))
        return;
    rig.chord(true);
    rig.renderSeconds(attackSeconds);
    measureBlocks(state, rig);
}
BENCHMARK(process16Light);

void process16Heaviest(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
    rig.chord(true);
    rig.renderSeconds(attackSeconds);
    measureBlocks(state, rig);
}
BENCHMARK(process16Heaviest);

void process16Organ(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, organSound))
        return;
    rig.chord(true);
    rig.renderSeconds(attackSeconds);
    measureBlocks(state, rig);
}
BENCHMARK(process16Organ);

// 16 held notes in the engine that a sound change just made idle, 16 more in the new active
// one (the same chord a semitone up): both engines render 16 voices each.
void process32EngineSwitch(benchmark::State& state)
{
    Rig rig;
    if (!loadOrSkip(state, rig, heaviestSound))
        return;
    rig.chord(true);
    rig.renderSeconds(0.25);
    rig.load(heaviestSound);
    for (int k = 0; k < chordSize; ++k)
        rig.key(lowestKey + 1 + keyStep * k, true);
    rig.renderBlock();
    rig.renderSeconds(0.25);
    measureBlocks(state, rig);
}
BENCHMARK(process32EngineSwitch);

// Heap bytes in use, from the allocator's own count.
double heapBytes()
{
    return static_cast<double>(mallinfo2().uordblks);
}

// Bytes of memory the process holds resident (touched pages), from the kernel's count.
double residentBytes()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        long size = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What one engine holds, by component, in bytes.
struct EngineMemory
{
    double delayLines = 0; // ping-pong delay
    double reverseRings = 0;
    double reverbLines = 0; // lines and pre-delay
    double chorusMotionRings = 0;
    double engine = 0; // the engine record itself, its voices and note lists

    explicit EngineMemory(const kyv::Synth& synth)
    {
        const auto bytes = [](const auto& vector) { return static_cast<double>(vector.capacity() * sizeof(vector[0])); };
        const auto& fx = synth.fx;
        delayLines = bytes(fx.delay.a.buf) + bytes(fx.delay.b.buf);
        reverseRings = bytes(fx.reverse.bufL) + bytes(fx.reverse.bufR);
        reverbLines = bytes(fx.reverb.pre.buf);
        for (const auto& line : fx.reverb.lines)
            reverbLines += bytes(line.buf);
        chorusMotionRings = bytes(fx.chorus.left.buf) + bytes(fx.chorus.right.buf) + bytes(fx.motion.a.buf)
                          + bytes(fx.motion.b.buf);
        engine = static_cast<double>(sizeof(kyv::Synth)) + bytes(synth.voices) + bytes(synth.held);
    }
};

// A further instance as a host makes one: constructed, then prepared at 48 kHz. The shared
// tables (the bank, the wave bank, the step table) exist already, as they do for every instance
// after the first. Counters, in bytes: the heap it allocates ("heap"), and of that, both
// engines' parts; the memory it holds resident once made ("resident") and after five seconds
// of a note of the start-up sound ("resident_played").
void instanceCreation(benchmark::State& state)
{
    ensureToolkit();
    Rig first; // builds everything shared
    first.renderSeconds(1.0);
    const double residentBefore = residentBytes();
    Rig further;
    state.counters["resident"] = residentBytes() - residentBefore;
    further.key(60, true);
    further.renderSeconds(5.0);
    state.counters["resident_played"] = residentBytes() - residentBefore;

    double heap = 0.0;
    for (auto _ : state)
    {
        const double before = heapBytes();
        auto processor = std::make_unique<orx::OrnivaProcessor>();
        processor->prepareToPlay(sampleRate, blockSize);
        heap = heapBytes() - before;
    }
    state.counters["heap"] = heap;
    EngineMemory total(*further.processor->engines().engines[0]);
    const EngineMemory second(*further.processor->engines().engines[1]);
    state.counters["delay"] = total.delayLines + second.delayLines;
    state.counters["reverse"] = total.reverseRings + second.reverseRings;
    state.counters["reverb"] = total.reverbLines + second.reverbLines;
    state.counters["chorus_motion"] = total.chorusMotionRings + second.chorusMotionRings;
    state.counters["engines"] = total.engine + second.engine;
}
// A fixed count, so that the function runs once and the resident figures are not taken after an
// earlier run freed memory of its own for reuse.
BENCHMARK(instanceCreation)->Iterations(30)->Unit(benchmark::kMillisecond);

// A whole processor made and destroyed, without preparing it: parameter tree, 17 factory loads
// for the current sound and the memories. The bank itself is built once per process; its first
// build is reported as a counter (in seconds).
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

// Share of one core that a factory sound takes over `seconds` of audio, on fresh engines: with
// the 16-note chord held for attackSeconds first, or with no note at all. Also tells whether all
// 16 voices still sounded at the end.
std::pair<double, bool> soundCost(Rig& rig, const char* name, double seconds, bool withChord)
{
    rig.processor->prepareToPlay(sampleRate, blockSize); // fresh engines, no voices
    rig.load(name); // a name from the bank itself
    if (withChord)
        rig.chord(true);
    rig.renderSeconds(withChord ? attackSeconds : 1.0);
    const double start = threadCpuSeconds();
    rig.renderSeconds(seconds);
    const double share = (threadCpuSeconds() - start) / seconds * 100.0;
    return { share, rig.processor->meters.voices.load() == chordSize };
}

// The label of a search: the first `count` entries of costs (share of a core, name), most
// expensive first, with their real-time factors.
std::string ranking(const std::vector<std::pair<double, std::string>>& costs, size_t count)
{
    std::string label;
    for (size_t i = 0; i < std::min(count, costs.size()); ++i)
        label += " \"" + costs[i].second + "\" " + std::to_string(100.0 / costs[i].first).substr(0, 5) + "x;";
    return label;
}

// Every factory sound's cost in a quick pass, then the `finalists` most expensive measured
// again, the least of three longer runs each (the least is the one other processes disturbed
// least). Returns them most expensive first; lightest receives the cheapest sound of the quick
// pass with all 16 voices sounding.
std::vector<std::pair<double, std::string>> rankSounds(Rig& rig, bool withChord, size_t finalists,
                                                       std::pair<double, std::string>& lightest)
{
    std::vector<std::pair<double, std::string>> costs; // share of a core, name
    for (const auto& preset : orx::factoryBank())
    {
        const auto [share, allVoices] = soundCost(rig, preset.name, 0.25, withChord);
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
            share = std::min(share, soundCost(rig, name.c_str(), 1.0, withChord).first);
    }
    std::sort(costs.rbegin(), costs.rend());
    return costs;
}

// Not a figure to track: the one-off search that named heaviestSound and lightSound, with the
// chord held. The label names the ten most expensive sounds with their real-time factors and the
// cheapest one with all 16 voices sounding. Takes a few minutes; run it alone with
// --benchmark_filter=heaviestFactorySearch.
void heaviestFactorySearch(benchmark::State& state)
{
    std::vector<std::pair<double, std::string>> costs;
    std::pair<double, std::string> lightest { 1e9, "" };
    Rig rig;
    for (auto _ : state)
        costs = rankSounds(rig, true, 20, lightest);
    state.SetLabel("heaviest:" + ranking(costs, 10) + " lightest with 16 voices:" + ranking({ lightest }, 1));
}
BENCHMARK(heaviestFactorySearch)->Iterations(1)->Unit(benchmark::kSecond);

// Not a figure to track: every factory sound idle on fresh engines, no note played. The label
// names the five that cost the most. Run it alone with --benchmark_filter=idleFactorySearch.
void idleFactorySearch(benchmark::State& state)
{
    std::vector<std::pair<double, std::string>> costs;
    std::pair<double, std::string> unused { 1e9, "" };
    Rig rig;
    for (auto _ : state)
        costs = rankSounds(rig, false, 10, unused);
    state.SetLabel("most expensive idle:" + ranking(costs, 5));
}
BENCHMARK(idleFactorySearch)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
