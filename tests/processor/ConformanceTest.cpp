// What a strict plug-in validator checks, run on the processor through the host-facing interface:
// clean output at every common sample rate and block size, programs, parameters moved from
// another thread during playback, state round trips, repeated preparation, and an audio thread
// that neither allocates nor waits.

#include "support/AllocationCounter.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// After the reported tail the output must be this quiet (-100 dBFS): reverb and delay tails
// decay exponentially and need not reach exact zero, but nothing may keep sounding.
constexpr float silenceAfterTail = 1e-5f;

// The engine's last stage, a soft clipper, never lets a sample past this magnitude.
constexpr float softClipCeiling = 0.977f;

// A MIDI event at an absolute sample position of a render.
struct TimedEvent
{
    juce::int64 at;
    juce::MidiMessage message;
};

// What a validator looks for in every output sample.
struct OutputScan
{
    bool allFinite = true;
    bool anySubnormal = false;
    float peak = 0.f;

    void add(const juce::AudioBuffer<float>& buffer, int n)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = buffer.getSample(ch, i);
                allFinite = allFinite && std::isfinite(x);
                anySubnormal = anySubnormal || (x != 0.f && std::abs(x) < FLT_MIN);
                peak = std::max(peak, std::abs(x));
            }
    }
};

// A host: owns the processor and hands it blocks whose sizes follow a repeating plan.
struct Host
{
    Host() : processor(std::make_unique<orx::OrnivaProcessor>()) {}

    void prepare(double rate, int maxBlock)
    {
        sampleRate = rate;
        processor->setRateAndBufferSizeDetails(rate, maxBlock);
        processor->prepareToPlay(rate, maxBlock);
        buffer.setSize(2, maxBlock);
        position = 0;
    }

    juce::int64 samples(double seconds) const { return static_cast<juce::int64>(seconds * sampleRate); }

    // Renders length samples from the current position; events go into the block they fall in,
    // at their offset there. Events must be sorted and at or after the current position.
    OutputScan render(juce::int64 length, const std::vector<int>& blockPlan, const std::vector<TimedEvent>& events = {})
    {
        OutputScan scan;
        const juce::int64 end = position + length;
        size_t next = 0, planIndex = 0;
        juce::MidiBuffer midi;
        while (position < end)
        {
            const int n = static_cast<int>(std::min<juce::int64>(blockPlan[planIndex++ % blockPlan.size()], end - position));
            midi.clear();
            for (; next < events.size() && events[next].at < position + n; ++next)
                midi.addEvent(events[next].message, static_cast<int>(events[next].at - position));
            buffer.setSize(2, n, false, false, true);
            processor->processBlock(buffer, midi);
            scan.add(buffer, n);
            position += n;
        }
        return scan;
    }

    OutputScan renderSeconds(double seconds, int block = 512) { return render(samples(seconds), { block }); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return block;
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    std::unique_ptr<orx::OrnivaProcessor> processor;
    juce::AudioBuffer<float> buffer;
    double sampleRate = 48000.0;
    juce::int64 position = 0;
};

// Four keys held for 0.4 s with the wheels moved halfway through, then released; rendered for
// half a second.
std::vector<TimedEvent> chordPhrase(const Host& host)
{
    const auto half = host.samples(0.2), whole = host.samples(0.4);
    std::vector<TimedEvent> events;
    for (int key : { 48, 60, 64, 67 })
        events.push_back({ 0, juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)) });
    events.push_back({ half, juce::MidiMessage::pitchWheel(1, 12000) });
    events.push_back({ half, juce::MidiMessage::controllerEvent(1, 1, 90) });
    for (int key : { 48, 60, 64, 67 })
        events.push_back({ whole, juce::MidiMessage::noteOff(1, key) });
    return events;
}

// ---- audio at every rate and block size ---------------------------------------------------------

struct BlockPlan
{
    const char* name;
    std::vector<int> sizes; // repeated for the whole render
};

const BlockPlan blockPlans[] = {
    { "1", { 1 } },
    { "64", { 64 } },
    { "512", { 512 } },
    { "1024", { 1024 } },
    { "changing", { 1, 64, 512, 13, 1024, 200, 777, 3 } },
};

// Test names carry the plan's name rather than its bytes.
void PrintTo(const BlockPlan& plan, std::ostream* os) { *os << plan.name; }

class AudioConformance : public ::testing::TestWithParam<std::tuple<double, BlockPlan>>
{
};

TEST_P(AudioConformance, CleanOutputThatFallsSilentAfterTheTail)
{
    const auto& [rate, plan] = GetParam();
    Host host;
    host.prepare(rate, *std::max_element(plan.sizes.begin(), plan.sizes.end()));

    const auto playing = host.render(host.samples(0.5), plan.sizes, chordPhrase(host));
    EXPECT_TRUE(playing.allFinite);
    EXPECT_FALSE(playing.anySubnormal);
    EXPECT_GT(playing.peak, 0.01f);

    const auto tail = host.render(host.samples(host.processor->getTailLengthSeconds()), plan.sizes);
    EXPECT_TRUE(tail.allFinite);
    EXPECT_FALSE(tail.anySubnormal);

    const auto after = host.render(host.samples(0.1), plan.sizes);
    EXPECT_TRUE(after.allFinite);
    EXPECT_FALSE(after.anySubnormal);
    EXPECT_LT(after.peak, silenceAfterTail);
}

// Long pads and reverbs ring past the reported tail (most factory sounds are still above -60
// dBFS four seconds after the keys are let go), but every tail must still end: nothing may keep
// sounding forever. "Lunar Nebula" takes longest of the whole bank (27 s to fall below
// silenceAfterTail after this chord, measured once over every sound).
TEST(Conformance, EvenTheLongestTailEnds)
{
    Host host;
    host.prepare(48000.0, 512);
    auto& p = *host.processor;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName(i) == "Lunar Nebula")
            p.setCurrentProgram(i);
    ASSERT_EQ(p.soundName, "Lunar Nebula");

    host.render(host.samples(0.5), { 512 }, chordPhrase(host));
    host.renderSeconds(35.0);
    EXPECT_LT(host.renderSeconds(0.1).peak, silenceAfterTail);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, AudioConformance,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0),
                                            ::testing::ValuesIn(blockPlans)),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) + "Hz_block_"
                                    + std::get<1>(info.param).name;
                         });

// ---- programs ------------------------------------------------------------------------------------

TEST(Conformance, EveryProgramIsSelectableNamedAndPlaysCleanly)
{
    Host host;
    host.prepare(48000.0, 512);
    auto& p = *host.processor;
    std::set<juce::String> names;
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        host.prepare(48000.0, 512); // no tails of the last program: one engine sounds
        p.setCurrentProgram(i);
        ASSERT_EQ(p.getCurrentProgram(), i);
        const auto name = p.getProgramName(i);
        EXPECT_TRUE(name.isNotEmpty()) << i;
        EXPECT_TRUE(names.insert(name).second) << "program " << i << " repeats the name " << name;

        const auto scan = host.render(host.samples(0.05), { 512 },
                                      { { host.position, juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(127)) },
                                        { host.position + host.samples(0.04), juce::MidiMessage::noteOff(1, 57) } });
        EXPECT_TRUE(scan.allFinite) << name;
        EXPECT_FALSE(scan.anySubnormal) << name;
        EXPECT_GT(scan.peak, 0.f) << name; // silence here would hide a non-finite render
        EXPECT_LE(scan.peak, softClipCeiling) << name;
    }
}

// ---- parameters from another thread --------------------------------------------------------------

TEST(Conformance, ParametersMovedFromAnotherThreadDuringPlayback)
{
    Host host;
    host.prepare(48000.0, 256);
    auto& p = *host.processor;
    const auto& parameters = p.getParameters();

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };
    std::thread automation([&] {
        std::mt19937 random(20240607);
        std::uniform_int_distribution<int> which(0, parameters.size() - 1);
        std::uniform_real_distribution<float> value(0.f, 1.f);
        while (!stop.load())
        {
            parameters[which(random)]->setValueNotifyingHost(value(random));
            ++changes;
        }
    });

    std::vector<TimedEvent> events;
    for (int k = 0; k < 8; ++k)
    {
        const auto at = host.samples(0.1 * k);
        events.push_back({ at, juce::MidiMessage::noteOn(1, 40 + 5 * k, static_cast<juce::uint8>(110)) });
        events.push_back({ at + host.samples(0.3), juce::MidiMessage::noteOff(1, 40 + 5 * k) });
    }
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    while (changes.load() == 0)
        std::this_thread::yield();
    const auto scan = host.render(host.samples(1.5), { 256, 100, 512 }, events);

    stop = true;
    automation.join();
    EXPECT_GT(changes.load(), 100);
    EXPECT_TRUE(scan.allFinite);
    EXPECT_FALSE(scan.anySubnormal);
}

// ---- state ---------------------------------------------------------------------------------------

// Saving, restoring into a fresh instance and saving again gives the same bytes.
struct StateCase
{
    const char* name;
    std::function<void(orx::OrnivaProcessor&)> change;
};

const StateCase stateCases[] = {
    { "fresh", [](orx::OrnivaProcessor&) {} },
    { "another_program", [](orx::OrnivaProcessor& p) { p.setCurrentProgram(501); } },
    { "every_parameter_random",
      [](orx::OrnivaProcessor& p) {
          std::mt19937 random(7);
          std::uniform_real_distribution<float> value(0.f, 1.f);
          for (auto* parameter : p.getParameters())
              parameter->setValueNotifyingHost(value(random));
      } },
    { "sound_from_a_memory_with_steps_and_chord",
      [](orx::OrnivaProcessor& p) {
          {
              const juce::SpinLock::ScopedLockType lock(p.seqLock);
              p.steps[5] = { -7, 0.3f, 0.25f, false, true };
              p.chordIntervals = { 0, 3, 10, 14 };
          }
          p.storeMemory(11);
          p.setCurrentProgram(3);
          p.recallMemory(11);
      } },
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateRoundTrip : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(StateRoundTrip, SavedRestoredAndSavedAgainGivesEqualBlobs)
{
    Host first;
    GetParam().change(*first.processor);
    const auto saved = first.state();

    Host second;
    second.processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const auto again = second.state();
    EXPECT_EQ(again, saved) << "first:\n"
                            << saved.toString() << "\nagain:\n"
                            << again.toString();
}

INSTANTIATE_TEST_SUITE_P(Changes, StateRoundTrip, ::testing::ValuesIn(stateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After a restore the program interface keeps working on the restored instance: it reports the
// restored source, and a program set afterwards becomes the current sound while the restored
// memories stay.
TEST(Conformance, ProgramSetAfterARestoredState)
{
    struct Case
    {
        const char* name;
        std::function<void(orx::OrnivaProcessor&)> source; // what the saved instance played
        int restoredProgram;
        int restoredMemory;
    };
    const Case cases[] = {
        { "factory sound", [](orx::OrnivaProcessor& p) { p.setCurrentProgram(222); }, 222, -1 },
        { "memory", [](orx::OrnivaProcessor& p) { p.recallMemory(4); }, -1, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Host first;
        first.processor->setCurrentProgram(610);
        first.processor->storeMemory(9);
        c.source(*first.processor);
        const auto saved = first.state();

        Host second;
        auto& p = *second.processor;
        p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        EXPECT_EQ(p.getCurrentProgram(), c.restoredProgram);
        EXPECT_EQ(p.currentMemory, c.restoredMemory);

        p.setCurrentProgram(45);
        EXPECT_EQ(p.getCurrentProgram(), 45);
        EXPECT_EQ(p.currentMemory, -1);
        EXPECT_EQ(p.soundName, p.getProgramName(45));
        EXPECT_EQ(p.memories[9].name, p.getProgramName(610));
        EXPECT_EQ(p.memories[4].name, first.processor->memories[4].name);
    }
}

// ---- preparation ---------------------------------------------------------------------------------

TEST(Conformance, RepeatedPrepareAndReleaseKeepsPlaying)
{
    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 44100.0, 512 }, { 96000.0, 64 }, { 48000.0, 1024 }, { 44100.0, 1 },
                           { 48000.0, 512 }, { 48000.0, 512 }, { 96000.0, 1024 } };
    Host host;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.block));
        host.prepare(c.rate, c.block);
        // A new preparation drops the voices and tails of the last one.
        const auto first = host.render(c.block, { c.block });
        EXPECT_EQ(first.peak, 0.f);

        const auto playing = host.render(host.samples(0.1), { c.block },
                                         { { host.position, juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)) } });
        EXPECT_TRUE(playing.allFinite);
        EXPECT_FALSE(playing.anySubnormal);
        EXPECT_GT(playing.peak, 0.01f);
        host.processor->releaseResources();
    }
}

// ---- the audio thread in steady play -------------------------------------------------------------

// Notes, controllers, program changes from MIDI (memories) and from the host, and parameter
// changes between blocks: the audio callback allocates nothing.
TEST(Conformance, SteadyPlayWithChangesAllocatesNothing)
{
    Host host;
    host.prepare(48000.0, 512);
    auto& p = *host.processor;
    host.renderSeconds(0.2); // the first blocks after preparation settle the engines

    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(0.f, 1.f);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int b = 0; b < 120; ++b)
    {
        // Message-thread work between blocks, as a host or the editor does it.
        if (b % 20 == 10)
            p.setCurrentProgram((b * 37) % p.getNumPrograms());
        if (b % 3 == 0)
            p.getParameters()[(b * 13) % p.getParameters().size()]->setValueNotifyingHost(value(random));
        p.timerCallback(); // takes memories asked for by MIDI program changes

        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 48 + (b * 7) % 24, static_cast<juce::uint8>(90)), (b * 31) % 512);
        midi.addEvent(juce::MidiMessage::noteOff(1, 48 + ((b + 5) * 7) % 24), (b * 17) % 512);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, b % 128), 200);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (b * 300) % 16384), 300);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, b % 40 < 20 ? 127 : 0), 400);
        if (b % 25 == 5)
            midi.addEvent(juce::MidiMessage::programChange(1, b % 16), 450);

        testing_support::AllocationCounter counter;
        p.processBlock(host.buffer, midi);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}

// The checks above would miss an allocation that the counter cannot see: it sees operator new
// and the C allocation functions the toolkit's buffers grow with.
TEST(Conformance, TheAllocationCheckSeesEveryKindOfAllocation)
{
    testing_support::AllocationCounter counter;
    // Through volatile pointers, so the compiler cannot leave out an allocation it can see freed.
    void* volatile p = std::malloc(16);
    p = std::realloc(p, 4096);
    std::free(p);
    p = std::calloc(4, 4);
    std::free(p);
    int* volatile q = new int(3);
    delete q;
    juce::MidiBuffer grows;
    grows.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), 0);
    EXPECT_GE(counter.count(), 5u);
}

// Streams a careless host, a stuck controller or an attacker can send, and what one keyboard can
// play at its limits: the audio callback allocates nothing (malloc, realloc and operator new all
// counted) and keeps playing cleanly.
TEST(Conformance, HostileAndExtremeStreamsAllocateNothing)
{
    const auto sysex = [](int length) {
        std::vector<juce::uint8> bytes(static_cast<size_t>(length), 0x11);
        bytes.front() = 0xf0;
        bytes.back() = 0xf7;
        return bytes;
    };
    const auto noteOn = [](int key) { return juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)); };
    // Every case is a list of blocks; a block adds its events to the host's buffer.
    using Block = std::function<void(juce::MidiBuffer&)>;
    struct Case
    {
        const char* name;
        std::function<void(orx::OrnivaProcessor&)> setUp;
        std::vector<Block> blocks;
    };
    const auto repeat = [](int times, Block block) { return std::vector<Block>(static_cast<size_t>(times), block); };
    const auto everyKey = [&](juce::MidiBuffer& m) {
        for (int key = 0; key < 128; ++key)
            m.addEvent(noteOn(key), key % 64);
    };
    const auto chordOf16 = [](orx::OrnivaProcessor& p) {
        p.setValue("chordon", 1.f);
        const juce::SpinLock::ScopedLockType lock(p.seqLock);
        p.chordIntervals = { -36, -24, -12, -7, -5, 0, 2, 4, 5, 7, 9, 11, 12, 19, 24, 36 };
    };
    const std::vector<Case> cases = {
        { "system-exclusive messages of every length", {},
          { [&](juce::MidiBuffer& m) {
              for (int length : { 3, 8, 9, 64, 1000, 60000 })
              {
                  const auto bytes = sysex(length);
                  m.addEvent(bytes.data(), length, length % 512);
              }
              m.addEvent(noteOn(60), 10);
          } } },
        { "on-screen keys merged into a host buffer with no room to spare",
          [](orx::OrnivaProcessor& p) {
              for (int key = 40; key < 100; ++key)
                  p.keyboardState.noteOn(1, key, 0.8f);
          },
          { [&](juce::MidiBuffer& m) {
              for (int i = 0; i < 20; ++i)
                  m.addEvent(noteOn(30 + i), i);
              m.data.minimiseStorageOverheads();
          } } },
        { "one key struck again and again without a release", {},
          repeat(8, [&](juce::MidiBuffer& m) {
              for (int i = 0; i < 40; ++i)
                  m.addEvent(noteOn(60), i);
          }) },
        { "every key with a sixteen-note chord", chordOf16, { everyKey } },
        { "every key with a sixteen-note chord, arpeggiated as chords over four octaves",
          [&](orx::OrnivaProcessor& p) {
              chordOf16(p);
              p.setValue("arpon", 1.f);
              p.setValue("arpmode", 6.f);
              p.setValue("arpoct", 4.f);
          },
          { everyKey, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} } },
        { "a latched arpeggio with one key held and another tapped without end",
          [&](orx::OrnivaProcessor& p) {
              chordOf16(p);
              p.setValue("arpon", 1.f);
              p.setValue("arplatch", 1.f);
              p.setValue("arpmode", 5.f);
          },
          repeat(12, [&](juce::MidiBuffer& m) {
              m.addEvent(noteOn(48), 0);
              for (int i = 0; i < 30; ++i)
              {
                  m.addEvent(noteOn(60), 2 * i);
                  m.addEvent(juce::MidiMessage::noteOff(1, 60), 2 * i + 1);
              }
          }) },
        { "poly glide in four-voice unison with chords struck at once",
          [&](orx::OrnivaProcessor& p) {
              chordOf16(p);
              p.setValue("pglide", 1.f);
              p.setValue("glide", 0.5f);
              p.setValue("unison", 4.f);
          },
          repeat(4, [&](juce::MidiBuffer& m) {
              for (int key = 0; key < 128; ++key)
              {
                  m.addEvent(noteOn(key), 0);
                  m.addEvent(juce::MidiMessage::noteOff(1, key), key == 64 ? 511 : 0);
              }
          }) },
        { "more events in one block than a block takes", {},
          { [&](juce::MidiBuffer& m) {
              m.addEvent(noteOn(60), 0);
              for (int i = 0; i < 6000; ++i)
                  m.addEvent(juce::MidiMessage::controllerEvent(1, 1, i % 128), i % 512);
          } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Host host;
        host.prepare(48000.0, 512);
        auto& p = *host.processor;
        if (c.setUp)
            c.setUp(p);
        host.renderSeconds(0.05); // settles the engines and takes the settings

        size_t allocations = 0;
        OutputScan scan;
        juce::MidiBuffer midi;
        midi.ensureSize(1 << 20);
        for (const auto& block : c.blocks)
        {
            midi.clear();
            if (block)
                block(midi);
            testing_support::AllocationCounter counter;
            p.processBlock(host.buffer, midi);
            allocations += counter.count();
            scan.add(host.buffer, host.buffer.getNumSamples());
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_TRUE(scan.allFinite);
        EXPECT_GT(scan.peak, 0.f);
    }
}

// While the message thread holds the step lock (editing steps or the chord), the audio callback
// keeps rendering with its last copies and drops a chord note it could not capture: it never
// waits for the lock.
TEST(Conformance, AudioCallbackNeverWaitsForTheStepLock)
{
    Host host;
    host.prepare(48000.0, 512);
    auto& p = *host.processor;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    p.chordCapture = true;
    float peak = 0.f;
    size_t allocations = 0;
    {
        const juce::SpinLock::ScopedLockType editing(p.seqLock);
        p.capturedNotes.clear();
        for (int b = 0; b < 20; ++b)
        {
            testing_support::AllocationCounter counter;
            p.processBlock(host.buffer, midi); // empties midi: only the first block plays the note
            allocations += counter.count();
            peak = std::max(peak, host.buffer.getMagnitude(0, host.buffer.getNumSamples()));
        }
        EXPECT_TRUE(p.capturedNotes.empty());
    }
    p.chordCapture = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(peak, 0.01f);
}

} // namespace
