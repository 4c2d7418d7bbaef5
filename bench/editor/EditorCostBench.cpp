// What an open editor costs its host's message thread, as a user sees it run: the editor on the
// desktop of the virtual display, its own 33 ms timer and the toolkit's repaints running for ten
// seconds while the processor plays on an audio thread. The figure is the message thread's CPU
// time over those seconds, as a share of one core. And the memory one open editor adds, by the
// window's width.
#include "support/ProcessMemory.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/PlayingThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace juce
{
// The toolkit's own message-loop step (its Linux message loop): dispatches what is pending, or
// waits in poll until something is.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using bench::heapBytes;
using bench::residentBytes;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int runMs = 10000;

// Runs the message loop as the app does, asleep until the next event. (The toolkit's timed loop,
// runDispatchLoopUntil, wakes every millisecond to look, which would be counted as the editor's.)
// The editor's 33 ms timer ends each wait in time, so the loop ends within a tick of the end.
void runMessageLoop(int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::unique_ptr<juce::AudioProcessorEditor> openOnDesktop(orx::OrnivaProcessor& proc, int width = 0)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(proc.createEditor());
    if (width > 0)
        editor->setSize(width, width * 1090 / 1600);
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->getPeer()->performAnyPendingRepaintsNow();
    return editor;
}

enum class Scene
{
    noEditor,       // no notes and no editor: what the message thread does without it
    still,          // no notes, nothing moving
    sixteenNotes,   // sixteen held notes, the scope moving, an LFO lighting the modules it reaches
    automatedKnob,  // no notes, the host sweeping the cutoff every block
};

// Runs the editor for ten seconds of its real timer in a scene and reports the message thread's
// share of one core.
void messageThreadCost(benchmark::State& state)
{
    const auto scene = static_cast<Scene>(state.range(0));
    for (auto _ : state)
    {
        orx::OrnivaProcessor proc;
        if (scene == Scene::sixteenNotes)
        {
            proc.setValue("mono", 0.f);     // the start-up sound is a mono bass
            proc.setValue("m1src", 1.f);    // LFO 1
            proc.setValue("m1dst", 9.f);    // to CUTOFF
            proc.setValue("m1amt", 0.8f);
            proc.setValue("lfo1rate", 2.f);
        }
        proc.prepareToPlay(rate, block);
        auto* cutoff = proc.apvts.getParameter("cutoff");
        using BeforeBlock = testing_support::PlayingThread::BeforeBlock;
        const BeforeBlock sweep = [cutoff](int n) {
            cutoff->setValueNotifyingHost(0.5f + 0.4f * std::sin(0.02f * static_cast<float>(n)));
        };
        testing_support::PlayingThread playing(proc, rate, block, scene == Scene::sixteenNotes ? 16 : 0,
                                               scene == Scene::automatedKnob ? sweep : BeforeBlock());
        const auto editor = scene == Scene::noEditor ? nullptr : openOnDesktop(proc);
        runMessageLoop(500); // settle: first frames, caches

        const double cpu0 = threadCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop(runMs);
        const double cpu = threadCpuSeconds() - cpu0;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 1e-3;
        state.SetIterationTime(wall);
        state.counters["core_pct"] = 100.0 * cpu / wall;
        state.counters["voices"] = proc.meters.voices.load();
        playing.stop();
    }
}
BENCHMARK(messageThreadCost)
    ->ArgName("scene")
    ->Arg(static_cast<int>(Scene::noEditor))
    ->Arg(static_cast<int>(Scene::still))
    ->Arg(static_cast<int>(Scene::sixteenNotes))
    ->Arg(static_cast<int>(Scene::automatedKnob))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The memory one open, painted editor adds to a prepared processor at a window width, its look's
// caches included (no other editor is open).
void editorMemoryAtWidth(benchmark::State& state)
{
    for (auto _ : state)
    {
        orx::OrnivaProcessor proc;
        proc.prepareToPlay(rate, block);
        juce::ImageCache::releaseUnusedImages();
        malloc_trim(0);
        const double heap0 = heapBytes(), rss0 = residentBytes();
        const auto editor = openOnDesktop(proc, static_cast<int>(state.range(0)));
        runMessageLoop(300);
        state.counters["heap_MB"] = (heapBytes() - heap0) / 1e6;
        state.counters["rss_MB"] = (residentBytes() - rss0) / 1e6;
        state.counters["width"] = editor->getWidth();
    }
}
BENCHMARK(editorMemoryAtWidth)->ArgName("width")->Arg(1600)->Arg(2400)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
