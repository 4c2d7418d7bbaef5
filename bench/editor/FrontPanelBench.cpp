#include "editor/Panel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A processor playing a four-note chord, its meters and tempo as a refresh would see them.
struct Playing
{
    Playing()
    {
        proc->prepareToPlay(rate, block);
        proc->setValue("mono", 0.f);
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 60, 64 })
            midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        proc->processBlock(buffer, midi);
        for (int b = 0; b < 20; ++b)
        {
            juce::MidiBuffer none;
            proc->processBlock(buffer, none);
        }
    }

    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    juce::AudioBuffer<float> buffer { 2, block };
};

// One paint of the scope while it animates: badges lit, level up, the performer's ring on.
void scopePaint(benchmark::State& state)
{
    Playing playing;
    auto& proc = *playing.proc;
    orx::Display display(proc);
    display.setSize(340, 222);
    display.patch = proc.buildPatch(proc.bpm.load());
    display.voices = proc.meters.voices.load();
    display.cutoff = 1200.f;
    display.badges.add({ "ARP", juce::Colour(0xFFEF6F33) });
    display.badges.add({ "LFO", juce::Colour(0xFF29F0FF) });
    display.badges.add({ "SPACE", juce::Colour(0xFF62B8FF) });
    display.level = 1.f;
    proc.meters.performerFlag = true;
    juce::Image image(juce::Image::ARGB, 340, 222, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        display.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(170, 111));
    }
    state.counters["voices"] = display.voices;
}
BENCHMARK(scopePaint)->Unit(benchmark::kMillisecond);

// The whole front panel painted at scale 1, after the first paint has cached its background.
void fullPanelPaint(benchmark::State& state)
{
    Playing playing;
    std::unique_ptr<juce::AudioProcessorEditor> editor(playing.proc->createEditor());
    auto& panel = *dynamic_cast<orx::OrnivaEditor&>(*editor).panel;
    panel.stopTimer();
    juce::Image image(juce::Image::ARGB, 1600, 1090, true);
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(800, 545));
    }
}
BENCHMARK(fullPanelPaint)->Unit(benchmark::kMillisecond);
} // namespace
