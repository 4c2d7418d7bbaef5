#include "tools/sounddigest/SoundDigest.h"

#include "engine/Synth.h"
#include "factory/FactoryBank.h"
#include "processor/DualSynth.h"
#include "processor/FactoryLoader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace orx::digest
{
namespace
{
constexpr float sampleRate = 44100.f;
constexpr int blockSize = 512;                // every render call but the last of a stretch
constexpr int chordSamples = 11025;           // 250 ms: the chord alone
constexpr int fifthNoteSamples = 4410;        // 100 ms more with a fifth key struck
constexpr int tailSamples = 6615;             // 150 ms after every key is released
constexpr int totalSamples = chordSamples + fifthNoteSamples + tailSamples;

struct Key
{
    int note;
    float velocity;
};
constexpr std::array<Key, 4> chord { { { 48, 0.8f }, { 55, 1.f }, { 60, 0.6f }, { 64, 0.9f } } };
constexpr Key fifthKey { 67, 0.7f };
constexpr float modWheel = 0.25f; // some of the wheel's routes take part

constexpr uint64_t fnvOffset = 14695981039346656037ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

// Calls render(left, right, n) in blocks of blockSize over samples [from, to) of the output.
template <typename Render>
void renderStretch(std::vector<float>& left, std::vector<float>& right, int from, int to, Render&& render)
{
    for (int i = from; i < to; i += blockSize)
        render(left.data() + i, right.data() + i, std::min(blockSize, to - i));
}

void setControls(kyv::Synth& engine, float bpm)
{
    engine.modWheel = modWheel;
    engine.beatsPerSec = bpm / 60.f;
}

// The chord, a fifth key struck while it is held, everything released, the tail.
uint64_t renderSound(const FactoryPreset& preset)
{
    // On the heap: an engine is too large for a worker thread's stack.
    auto engine = std::make_unique<kyv::Synth>(sampleRate);
    engine->patch = factoryPlayedPatch(preset);
    setControls(*engine, preset.bpm);
    const auto render = [&](float* l, float* r, int n) { engine->render(l, r, n); };

    std::vector<float> left(totalSamples), right(totalSamples);
    for (const Key& key : chord)
        engine->noteOn(key.note, key.velocity);
    renderStretch(left, right, 0, chordSamples, render);
    engine->noteOn(fifthKey.note, fifthKey.velocity);
    renderStretch(left, right, chordSamples, chordSamples + fifthNoteSamples, render);
    for (const Key& key : chord)
        engine->noteOff(key.note);
    engine->noteOff(fifthKey.note);
    renderStretch(left, right, chordSamples + fifthNoteSamples, totalSamples, render);
    return hashSamples(left, right);
}

// The chord on sound `from`; the switch to sound `to`, which takes the fifth key while the chord
// still sounds on the old engine; then every key released and both engines' tails.
uint64_t renderSwitch(const FactoryPreset& from, const FactoryPreset& to)
{
    auto dual = std::make_unique<DualSynth>();
    dual->prepare(sampleRate, blockSize);
    for (auto& engine : dual->engines)
        setControls(*engine, from.bpm);
    dual->engines[0]->patch = factoryPlayedPatch(from);
    const auto render = [&](float* l, float* r, int n) { dual->render(l, r, n); };

    std::vector<float> left(totalSamples), right(totalSamples);
    for (const Key& key : chord)
        dual->noteOn(key.note, key.velocity);
    renderStretch(left, right, 0, chordSamples, render);
    dual->switchEngine();
    dual->engines[static_cast<size_t>(dual->active)]->patch = factoryPlayedPatch(to);
    dual->noteOn(fifthKey.note, fifthKey.velocity);
    renderStretch(left, right, chordSamples, chordSamples + fifthNoteSamples, render);
    for (const Key& key : chord)
        dual->noteOff(key.note);
    dual->noteOff(fifthKey.note);
    renderStretch(left, right, chordSamples + fifthNoteSamples, totalSamples, render);
    return hashSamples(left, right);
}

// Index pairs (first sound of a category, first sound of the next one).
std::vector<std::pair<size_t, size_t>> categorySwitches(const std::vector<FactoryPreset>& bank)
{
    std::vector<size_t> firsts;
    for (size_t i = 0; i < bank.size(); ++i)
        if (i == 0 || std::strcmp(bank[i].category, bank[i - 1].category) != 0)
            firsts.push_back(i);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t c = 0; c + 1 < firsts.size(); ++c)
        pairs.emplace_back(firsts[c], firsts[c + 1]);
    return pairs;
}
} // namespace

uint64_t hashSamples(const std::vector<float>& left, const std::vector<float>& right)
{
    uint64_t hash = fnvOffset;
    const auto add = [&hash](float sample) {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= fnvPrime;
        }
    };
    for (size_t i = 0; i < left.size() && i < right.size(); ++i)
    {
        add(left[i]);
        add(right[i]);
    }
    return hash;
}

std::vector<Line> renderAll()
{
    const auto& bank = factoryBank();
    const auto switches = categorySwitches(bank);
    std::vector<Line> lines(bank.size() + switches.size());
    for (size_t i = 0; i < bank.size(); ++i)
        lines[i].name = bank[i].name;
    for (size_t s = 0; s < switches.size(); ++s)
        lines[bank.size() + s].name = std::string("switch: ") + bank[switches[s].first].name + " -> "
                                      + bank[switches[s].second].name;

    // Every render has its own engines: spread them over the machine's cores.
    std::atomic<size_t> next { 0 };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < lines.size(); i = next++)
                lines[i].hash = i < bank.size()
                                    ? renderSound(bank[i])
                                    : renderSwitch(bank[switches[i - bank.size()].first],
                                                   bank[switches[i - bank.size()].second]);
        });
    for (std::thread& worker : workers)
        worker.join();
    return lines;
}

std::string format(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines)
    {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(line.hash));
        text += std::string(hex) + " " + line.name + "\n";
    }
    return text;
}

std::vector<Line> parse(const std::string& text)
{
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row))
    {
        if (row.size() < 18 || row[16] != ' ')
            continue;
        const std::string hex = row.substr(0, 16);
        char* end = nullptr;
        const uint64_t hash = std::strtoull(hex.c_str(), &end, 16);
        if (end != hex.c_str() + hex.size())
            continue;
        lines.push_back({ row.substr(17), hash });
    }
    return lines;
}

} // namespace orx::digest
