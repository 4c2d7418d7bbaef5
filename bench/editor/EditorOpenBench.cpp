// What opening the editor costs: from createEditor to its first frame painted into the window,
// with the look's caches empty (the first editor) and shared (a second editor on the same
// processor), and the memory an open editor holds.
#include "support/ProcessMemory.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using bench::heapBytes;
using bench::residentBytes;

std::unique_ptr<orx::OrnivaProcessor> preparedProcessor()
{
    auto proc = std::make_unique<orx::OrnivaProcessor>();
    proc->prepareToPlay(48000.0, 512);
    return proc;
}

// Creates the editor, puts it on the desktop and paints its first frame into the window, as a
// host opening it would see it.
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint(orx::OrnivaProcessor& proc)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(proc.createEditor());
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->getPeer()->performAnyPendingRepaintsNow();
    return editor;
}

// The image cache keeps decoded images for a while after their last user: drop them so that a
// cold open decodes its textures again, as the first editor of a session does.
void forgetCachedImages() { juce::ImageCache::releaseUnusedImages(); }

void openEditorCold(benchmark::State& state)
{
    auto proc = preparedProcessor();
    for (auto _ : state)
    {
        auto editor = openAndPaint(*proc);
        state.PauseTiming();
        editor.reset();
        forgetCachedImages();
        state.ResumeTiming();
    }
}
BENCHMARK(openEditorCold)->Unit(benchmark::kMillisecond);

void openSecondEditor(benchmark::State& state)
{
    auto proc = preparedProcessor();
    const auto first = openAndPaint(*proc);
    for (auto _ : state)
    {
        auto second = openAndPaint(*proc);
        state.PauseTiming();
        second.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openSecondEditor)->Unit(benchmark::kMillisecond);

// The heap and resident memory that an open, painted editor adds to a prepared processor: the
// first editor with the look's caches, and a second one that shares them.
void editorMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto proc = preparedProcessor();
        forgetCachedImages();
        malloc_trim(0);
        const double heap0 = heapBytes(), rss0 = residentBytes();
        const auto first = openAndPaint(*proc);
        const double heap1 = heapBytes(), rss1 = residentBytes();
        const auto second = openAndPaint(*proc);
        const double heap2 = heapBytes(), rss2 = residentBytes();
        state.counters["first_heap_MB"] = (heap1 - heap0) / 1e6;
        state.counters["first_rss_MB"] = (rss1 - rss0) / 1e6;
        state.counters["second_heap_MB"] = (heap2 - heap1) / 1e6;
        state.counters["second_rss_MB"] = (rss2 - rss1) / 1e6;
    }
}
BENCHMARK(editorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
