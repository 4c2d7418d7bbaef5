#include "engine/Osc.h"
#include "engine/WaveBank.h"
#include "engine/WtOsc.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{

constexpr double oversampledRate = 96000.0;
constexpr int block = 1024;

void reportPerSample(benchmark::State& state)
{
    // Shown as seconds per sample (e.g. "3.1n" is 3.1 ns).
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One analog oscillator; range(0) is the pitch in Hz, range(1) the shape in tenths.
void analogOsc(benchmark::State& state)
{
    kyv::blepTable();
    const float inc = static_cast<float>(state.range(0) / oversampledRate);
    const float shape = static_cast<float>(state.range(1)) / 10.f;
    kyv::Osc osc;
    std::array<float, block> out {};
    for (auto _ : state)
    {
        for (float& sample : out)
        {
            bool wrapped = false;
            float frac = 0.f;
            sample = osc.tick(inc, shape, 0.f, wrapped, frac, -1.f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK(analogOsc)->Args({ 440, 10 })->Args({ 5000, 10 })->Args({ 440, 25 })->Args({ 5000, 25 });

// One wavetable oscillator sweeping its frame position; range(0) is the pitch in Hz.
void wavetableOsc(benchmark::State& state)
{
    kyv::waveBank();
    const float inc = static_cast<float>(state.range(0) / oversampledRate);
    kyv::WtOsc osc;
    std::array<float, block> out {};
    float pos = 0.f;
    for (auto _ : state)
    {
        for (float& sample : out)
            sample = osc.tick(inc, 2, pos);
        pos = pos < 1.f ? pos + 0.01f : 0.f;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK(wavetableOsc)->Arg(440)->Arg(5000);

} // namespace
