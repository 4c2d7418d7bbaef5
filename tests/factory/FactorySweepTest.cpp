#include "engine/Synth.h"
#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Every factory sound, loaded the way the instrument loads it, must play: a held chord sounds,
// stays finite and rarely reaches the output's soft clip, and once released its tail ends.
namespace
{

constexpr float sampleRate = 44100.f;
constexpr int heldSamples = 2 * 44100;      // the chord is held for two seconds
constexpr int windowSamples = 4410;         // 100 ms: rendered and judged at a time
constexpr int maxTailSamples = 30 * 44100;  // the longest tail measured falls silent after 17 s
constexpr float silentPeak = 1e-3f;         // -60 dBFS: below this the sound counts as silent
constexpr float clipKnee = 0.7f;            // the soft clip bends samples above this
constexpr std::array<int, 4> chord { 48, 55, 60, 64 };
constexpr float velocity = 0.8f;

struct Result
{
    bool finite = true;
    float heldPeak = 0.f;
    double kneeShare = 0.0;   // share of the held samples, both channels, in the soft clip's knee
    bool tailEnds = false;
    double tailSeconds = 0.0; // from the release to the first silent 100 ms
};

Result play(const orx::FactoryPreset& preset)
{
    // On the heap: an engine is too large for a worker thread's stack.
    auto engine = std::make_unique<kyv::Synth>(sampleRate);
    kyv::Synth& synth = *engine;
    synth.patch = orx::factoryPlayedPatch(preset);
    synth.beatsPerSec = preset.bpm / 60.f;

    Result r;
    std::vector<float> left(windowSamples), right(windowSamples);
    for (int key : chord)
        synth.noteOn(key, velocity);
    int kneeSamples = 0;
    for (int done = 0; done < heldSamples; done += windowSamples)
    {
        synth.render(left.data(), right.data(), windowSamples);
        for (int i = 0; i < windowSamples; ++i)
            for (const float x : { left[static_cast<size_t>(i)], right[static_cast<size_t>(i)] })
            {
                r.finite = r.finite && std::isfinite(x);
                r.heldPeak = std::max(r.heldPeak, std::abs(x));
                kneeSamples += std::abs(x) > clipKnee ? 1 : 0;
            }
    }
    r.kneeShare = static_cast<double>(kneeSamples) / (2.0 * heldSamples);

    for (int key : chord)
        synth.noteOff(key);
    for (int done = 0; done < maxTailSamples; done += windowSamples)
    {
        synth.render(left.data(), right.data(), windowSamples);
        float peak = 0.f;
        for (int i = 0; i < windowSamples; ++i)
        {
            r.finite = r.finite && std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]);
            peak = std::max({ peak, std::abs(left[static_cast<size_t>(i)]), std::abs(right[static_cast<size_t>(i)]) });
        }
        if (peak < silentPeak)
        {
            r.tailSeconds = static_cast<double>(done) / sampleRate;
            r.tailEnds = true;
            break;
        }
    }
    return r;
}

TEST(FactorySweep, EverySoundPlaysAHeldChordAndItsTailEnds)
{
    // Measured on this chord: the hottest sound spends 0.45 % of its held samples in the knee.
    // The bound leaves about twice that; a sound voiced much hotter would audibly distort.
    constexpr double maxKneeShare = 0.01;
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

    size_t hottest = 0, longest = 0;
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const Result& r = results[i];
        SCOPED_TRACE(std::to_string(i) + " \"" + bank[i].name + "\"");
        EXPECT_TRUE(r.finite);
        EXPECT_GT(r.heldPeak, silentPeak) << "silent";
        EXPECT_LE(r.kneeShare, maxKneeShare) << "too often in the soft clip";
        EXPECT_TRUE(r.tailEnds) << "still sounding 30 s after the release";
        hottest = r.kneeShare > results[hottest].kneeShare ? i : hottest;
        longest = r.tailSeconds > results[longest].tailSeconds ? i : longest;
    }
    std::printf("most in the knee: \"%s\", %.4f of its samples; longest tail: \"%s\", %.1f s\n",
                bank[hottest].name, results[hottest].kneeShare, bank[longest].name, results[longest].tailSeconds);
}

} // namespace
