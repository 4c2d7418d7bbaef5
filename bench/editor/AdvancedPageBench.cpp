#include "editor/Panel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// An editor with its ADVANCED page shown and the panel's timer stopped.
struct PageShown
{
    PageShown()
    {
        proc->prepareToPlay(48000.0, 512);
        panel.stopTimer();
        panel.page->setVisible(true);
    }

    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor { proc->createEditor() };
    orx::Panel& panel = *dynamic_cast<orx::OrnivaEditor&>(*editor).panel;
};

// The whole panel with the page up, at scale 1, after a first paint has cached the background:
// what a repaint of the window costs while the page shows.
void advancedPagePaint(benchmark::State& state)
{
    PageShown shown;
    juce::Image image(juce::Image::ARGB, 1600, 1090, true);
    {
        juce::Graphics g(image);
        shown.panel.paintEntireComponent(g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g(image);
        shown.panel.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(800, 545));
    }
}
BENCHMARK(advancedPagePaint)->Unit(benchmark::kMillisecond);

// The page alone, 1436 x 690: its plate, seven sections, the hint line and every control on it.
void advancedPageAlonePaint(benchmark::State& state)
{
    PageShown shown;
    auto& page = *shown.panel.page;
    juce::Image image(juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        page.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(700, 300));
    }
}
BENCHMARK(advancedPageAlonePaint)->Unit(benchmark::kMillisecond);
} // namespace
