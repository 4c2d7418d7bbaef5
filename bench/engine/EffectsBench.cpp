#include "engine/Effects/EffectChain.h"
#include "engine/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{

// The whole chain with every stage running, one output sample at a time as the engine calls it.
// Reported per output sample.
void effectChainAllOn(benchmark::State& state)
{
    constexpr int block = 256;
    auto fx = std::make_unique<kyv::EffectChain>(48000.f);
    kyv::Patch p;
    p.mdrive = 0.5f;
    p.warmth = 3.f;
    p.air = 2.f;
    p.chorus = 3;
    p.motdepth = 0.6f;
    p.wind = 0.4f;
    p.windsync = 12;
    p.dlymix = 0.3f;
    p.dlyfb = 0.5f;
    p.rvsmix = 0.3f;
    p.rvsfb = 0.4f;
    p.revmix = 0.4f;
    p.revsize = 0.9f;
    p.volume = 0.7f;

    std::array<float, block> inL {}, inR {};
    uint32_t seed = 1;
    for (int i = 0; i < block; ++i)
    {
        inL[static_cast<std::size_t>(i)] = kyv::xorshift32(seed) * 0.5f;
        inR[static_cast<std::size_t>(i)] = kyv::xorshift32(seed) * 0.5f;
    }

    double beat = 0.0;
    uint32_t renders = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < block; ++i)
        {
            float l = inL[i], r = inR[i];
            fx->process(l, r, p, beat, 2.0, 1);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
            beat += 2.0 / 48000.0;
        }
        fx->afterRender(++renders);
    }
    // Seconds per output sample; Google Benchmark prints it with an SI prefix (e.g. "150n").
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(effectChainAllOn);

} // namespace
