// The panel's 33 ms refresh tick on a whole editor: with nothing changed (it must stay far below
// a millisecond and ask for no repaint), and with 16 notes sounding, knobs lit by live modulation
// and the scope animating. Run under a display (xvfb-run).
#include "editor/Panel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Counts the repaint requests that reach the editor's window, as they are asked.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    long count = 0;
};

// A prepared processor with its editor on the desktop, the panel's timer stopped so that the
// benchmark runs the ticks.
struct OpenEditor
{
    OpenEditor()
    {
        proc->prepareToPlay(48000.0, 512);
        editor.reset(dynamic_cast<orx::OrnivaEditor*>(proc->createEditor()));
        editor->panel->stopTimer();
        editor->addToDesktop(0);
        editor->setVisible(true);
        counter = new RepaintCounter;
        editor->setCachedComponentImage(counter); // the editor owns it
    }

    ~OpenEditor()
    {
        editor.reset();
        proc.reset();
    }

    void play(const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> audio(2, 512);
        audio.clear();
        auto events = midi;
        proc->processBlock(audio, events);
    }

    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    std::unique_ptr<orx::OrnivaEditor> editor;
    RepaintCounter* counter = nullptr;
};

void refreshTickUnchanged(benchmark::State& state)
{
    OpenEditor open;
    auto& panel = *open.editor->panel;
    for (int i = 0; i < 40; ++i)
        panel.timerCallback();
    open.counter->count = 0;
    for (auto _ : state)
        panel.timerCallback();
    state.counters["repaints_per_tick"] =
        benchmark::Counter(static_cast<double>(open.counter->count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(refreshTickUnchanged)->Unit(benchmark::kMicrosecond);

void refreshTick16NotesScopeAnimating(benchmark::State& state)
{
    OpenEditor open;
    auto& proc = *open.proc;
    proc.setValue("mono", 0.f);
    proc.setValue("lfo1filt", 0.5f); // LFO 1 on the cutoff: a lit knob and the scope's LFO badge
    proc.setValue("m1src", 1.f);
    proc.setValue("m1dst", 10.f);
    proc.setValue("m1amt", 0.6f);
    juce::MidiBuffer notes;
    for (int k = 0; k < 16; ++k)
        notes.addEvent(juce::MidiMessage::noteOn(1, 48 + k, 0.9f), 0);
    open.play(notes);
    for (int block = 0; block < 20; ++block)
        open.play({});
    for (int k = 0; k < 16; ++k)
        proc.keyboardState.noteOn(1, 48 + k, 0.9f); // the on-screen keys show them too

    auto& panel = *open.editor->panel;
    panel.timerCallback();
    open.counter->count = 0;
    for (auto _ : state)
    {
        // A new block's meters before every tick, as while playing.
        state.PauseTiming();
        open.play({});
        state.ResumeTiming();
        panel.timerCallback();
    }
    state.counters["voices"] = proc.meters.voices.load();
    state.counters["scope_level"] = panel.display.level;
    state.counters["repaints_per_tick"] =
        benchmark::Counter(static_cast<double>(open.counter->count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(refreshTick16NotesScopeAnimating)->Unit(benchmark::kMicrosecond);

} // namespace
