#include "engine/Synth.h"
#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Every factory sound, loaded the way the instrument loads it, must play: a held chord sounds,
// stays finite and below full scale after the output stage, and dies away once released.
namespace
{

constexpr float sampleRate = 44100.f;
constexpr int heldSamples = 2 * 44100;      // the chord is held for two seconds
constexpr int releaseSamples = 4 * 44100;   // then listened to for four more
constexpr int windowSamples = 4410;         // 100 ms: where the two levels are taken
constexpr float silentPeak = 1e-3f;         // -60 dBFS: below this the sound counts as silent
constexpr std::array<int, 4> chord { 48, 55, 60, 64 };
constexpr float velocity = 0.8f;

struct Result
{
    bool finite = true;
    float heldPeak = 0.f;
    float heldLevel = 0.f;      // RMS of the last 100 ms of the hold
    float releasedLevel = 0.f;  // RMS of the 100 ms ending 4 s after the release
};

float rms(const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

Result play(const orx::FactoryPreset& preset)
{
    // On the heap: an engine is too large for a worker thread's stack.
    auto engine = std::make_unique<kyv::Synth>(sampleRate);
    kyv::Synth& synth = *engine;
    synth.patch = orx::factoryPlayedPatch(preset);
    synth.beatsPerSec = preset.bpm / 60.f;

    std::vector<float> left(heldSamples + releaseSamples), right(left.size());
    for (int key : chord)
        synth.noteOn(key, velocity);
    constexpr int step = 512;
    for (int i = 0; i < heldSamples; i += step)
        synth.render(left.data() + i, right.data() + i, std::min(step, heldSamples - i));
    for (int key : chord)
        synth.noteOff(key);
    for (int i = heldSamples; i < heldSamples + releaseSamples; i += step)
        synth.render(left.data() + i, right.data() + i, std::min(step, heldSamples + releaseSamples - i));

    Result r;
    std::vector<float> mono(left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        r.finite = r.finite && std::isfinite(left[i]) && std::isfinite(right[i]);
        if (i < heldSamples)
            r.heldPeak = std::max({ r.heldPeak, std::abs(left[i]), std::abs(right[i]) });
        mono[i] = 0.5f * (left[i] + right[i]);
    }
    r.heldLevel = rms(mono, heldSamples - windowSamples, windowSamples);
    r.releasedLevel = rms(mono, mono.size() - windowSamples, windowSamples);
    return r;
}

TEST(FactorySweep, EverySoundPlaysAHeldChordAndDiesAwayAfterTheRelease)
{
    const auto& bank = orx::factoryBank();
    ASSERT_EQ(bank.size(), 684u);
    std::vector<Result> results(bank.size());

    // The sounds are independent: spread them over the machine's cores.
    std::atomic<size_t> next { 0 };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < bank.size(); i = next++)
                results[i] = play(bank[i]);
        });
    for (std::thread& w : workers)
        w.join();

    for (size_t i = 0; i < bank.size(); ++i)
    {
        const Result& r = results[i];
        SCOPED_TRACE(std::to_string(i) + " \"" + bank[i].name + "\"");
        EXPECT_TRUE(r.finite);
        EXPECT_LT(r.heldPeak, 1.f) << "clips";
        EXPECT_GT(r.heldPeak, silentPeak) << "silent";
        EXPECT_LT(r.releasedLevel, r.heldLevel) << "not quieter after the release";
    }
}

} // namespace
