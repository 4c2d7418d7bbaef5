#include "editor/KnobBodyCache.h"
#include "editor/Layout.h"
#include "editor/PluginEditor.h"
#include "editor/Textures.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// What painting the editor costs with JUCE's software renderer: a whole window with the panel's
// background cached, the first paint that builds that cache, and the repaint of one knob that
// moved. Each paints into an image of the window's size, as the window's peer does.
namespace
{

constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

// A prepared processor and its editor at a window width, its refresh timer stopped.
struct EditorAtWidth
{
    explicit EditorAtWidth(int width)
    {
        processor->prepareToPlay(testRate, testBlock);
        editor.reset(dynamic_cast<orx::OrnivaEditor*>(processor->createEditor()));
        editor->panel->stopTimer();
        editor->setSize(width, width * orx::L::designHeight / orx::L::designWidth);
        window = juce::Image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    }

    ~EditorAtWidth()
    {
        editor.reset();
        processor.reset();
    }

    orx::Panel& panel() { return *editor->panel; }

    // Paints the window, or only an area of it (window coordinates), as the peer would.
    void paint(juce::Rectangle<int> area = {})
    {
        juce::Graphics g(window);
        if (!area.isEmpty())
            g.reduceClipRegion(area);
        editor->paintEntireComponent(g, true);
    }

    // The knob that a benchmark moves: the panel's CUTOFF knob, or one made for it.
    orx::Knob& cutoffKnob()
    {
        for (auto* k : panel().knobs)
            if (k->paramId == "cutoff" && k->isVisible())
                return *k;
        auto* k = panel().knob("cutoff", "CUTOFF", 44.f);
        k->setBounds(850, 160, 84, 88);
        return *k;
    }

    std::unique_ptr<orx::OrnivaProcessor> processor = std::make_unique<orx::OrnivaProcessor>();
    std::unique_ptr<orx::OrnivaEditor> editor;
    juce::Image window;
};

void cachedFullPaint(benchmark::State& state)
{
    EditorAtWidth e(static_cast<int>(state.range(0)));
    e.paint(); // builds the background cache and the knob bodies
    for (auto _ : state)
        e.paint();
    state.counters["cache_px"] = static_cast<double>(e.panel().bgImage.getWidth());
}
BENCHMARK(cachedFullPaint)->Arg(1600)->Arg(2400)->Unit(benchmark::kMillisecond);

// The background cache alone rebuilt (the knob bodies and textures are warm), as after a resize.
void firstPaintBuildsTheCache(benchmark::State& state)
{
    EditorAtWidth e(static_cast<int>(state.range(0)));
    e.paint();
    for (auto _ : state)
    {
        state.PauseTiming();
        e.panel().bgImage = {};
        state.ResumeTiming();
        e.paint();
    }
}
BENCHMARK(firstPaintBuildsTheCache)->Arg(1600)->Arg(2400)->Unit(benchmark::kMillisecond);

// An editor's first paint with nothing made yet: textures decoded, knob bodies rendered and the
// background cached, all within the paint.
void firstPaintOfAnEditor(benchmark::State& state)
{
    EditorAtWidth e(1600);
    for (auto _ : state)
    {
        state.PauseTiming();
        e.panel().bgImage = {};
        orx::knobBodyCache().clear();
        orx::Tex::instance().reset();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
        e.paint();
    }
}
BENCHMARK(firstPaintOfAnEditor)->Unit(benchmark::kMillisecond);

// One knob turned: only its area with the glow margin is painted, the background copied.
void knobChange(benchmark::State& state)
{
    EditorAtWidth e(1600);
    auto& knob = e.cutoffKnob();
    knob.lnf.neonOn = true;
    knob.lnf.neonColour = juce::Colour(0xFF29F0FF);
    knob.lnf.neonBase = 0.3f;
    knob.lnf.neonLive = 0.6f;
    e.paint();
    const auto area = e.editor->getLocalArea(&knob, knob.getLocalBounds());
    double value = 0.0;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.25 : 0.75;
        knob.slider.setValue(knob.slider.proportionOfLengthToValue(value), juce::dontSendNotification);
        e.paint(area);
    }
    state.counters["area_px"] = static_cast<double>(area.getWidth() * area.getHeight());
}
BENCHMARK(knobChange)->Unit(benchmark::kMicrosecond);

} // namespace
