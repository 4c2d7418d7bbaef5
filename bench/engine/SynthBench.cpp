#include "engine/Synth.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <vector>

namespace
{

constexpr float outputRate = 48000.f;
constexpr int block = 512;

// A default sound: analog saw pair into the four-pole ladder.
void analogLadder(kyv::Patch&) {}

// Supersaw with unison into the state-variable filter, every matrix slot busy, with sub, noise
// and the high-pass on.
void heavy(kyv::Patch& p)
{
    p.o1mode = 1;
    p.unison = 4;
    p.ftype = 3;
    p.sub = 0.4f;
    p.noise = 0.1f;
    p.hpf = 80.f;
    p.mods = { {
        { 1, 9, 0.3f },
        { 2, 1, 0.02f },
        { 3, 8, 0.5f },
        { 5, 12, -0.2f },
        { 6, 7, 0.4f },
        { 8, 13, 0.3f },
        { 9, 10, 0.2f },
        { 4, 17, -0.3f },
    } };
}

// Two-operator FM on both oscillators (feedback on the first) into the state-variable low-pass:
// the costliest kind of factory sound, two sines per FM oscillator per oversampled sample.
void fmPair(kyv::Patch& p)
{
    p.o1mode = 2;
    p.o2mode = 2;
    p.fm1ratio = 3.f;
    p.fm1index = 3.f;
    p.fm1fb = 0.4f;
    p.fm2ratio = 1.f;
    p.fm2index = 2.f;
    p.ftype = 3;
}

// Renders `voices` sounding voices (notes spread over two octaves) in 512-sample calls.
template <typename Sound>
void renderEngine(benchmark::State& state, Sound sound, int notes, int voices)
{
    _mm_setcsr(_mm_getcsr() | 0x8040); // flush denormals, as the audio callback does
    kyv::Synth synth(outputRate);
    sound(synth.patch);
    for (int k = 0; k < notes; ++k)
        synth.noteOn(48 + (k * 7) % 24, 0.8f);
    std::vector<float> left(block), right(block);
    synth.render(left.data(), right.data(), block); // builds the shared tables

    for (auto _ : state)
    {
        synth.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    const auto samples = static_cast<double>(state.iterations()) * block;
    // ns per voice per output sample, and seconds of audio rendered per second of work.
    state.counters["per_voice_sample"] =
        benchmark::Counter(samples * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(samples / outputRate, benchmark::Counter::kIsRate);
}

// One oscillator mode on both oscillators (range(0): 0 analog, 1 supersaw on oscillator 1 with
// an analog oscillator 2, 2 FM, 3 wavetable) into one filter (range(1): 0 the ladder, 3 the
// state-variable low-pass), its cutoff held (range(2) 0) or moved every sample by LFO 1 (1),
// 16 voices: where a voice's time goes, part by part.
void voicePath16(benchmark::State& state)
{
    const auto mode = static_cast<int32_t>(state.range(0));
    const auto filter = static_cast<int32_t>(state.range(1));
    const bool moving = state.range(2) != 0;
    renderEngine(state, [mode, filter, moving](kyv::Patch& p) {
        p.o1mode = mode;
        p.o2mode = mode == 1 ? 0 : mode;
        p.ftype = filter;
        if (moving)
        {
            p.lfo1filt = 0.5f;
            p.lfo1rate = 5.f;
        }
    }, 16, 16);
}

void analogLadder16(benchmark::State& state) { renderEngine(state, analogLadder, 16, 16); }
void heavy16(benchmark::State& state) { renderEngine(state, heavy, 4, 16); }
void fmPair16(benchmark::State& state) { renderEngine(state, fmPair, 16, 16); }
void superSawOneVoice(benchmark::State& state)
{
    renderEngine(state, [](kyv::Patch& p) { p.o1mode = 1; p.o2lvl = 0.f; }, 1, 1);
}
void idleEngine(benchmark::State& state) { renderEngine(state, analogLadder, 0, 1); }

BENCHMARK(voicePath16)
    ->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 3 }, { 0, 1 } })
    ->ArgNames({ "osc", "filter", "moving" })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(analogLadder16)->Unit(benchmark::kMicrosecond);
BENCHMARK(heavy16)->Unit(benchmark::kMicrosecond);
BENCHMARK(fmPair16)->Unit(benchmark::kMicrosecond);
BENCHMARK(superSawOneVoice)->Unit(benchmark::kMicrosecond);
BENCHMARK(idleEngine)->Unit(benchmark::kMicrosecond);

} // namespace
