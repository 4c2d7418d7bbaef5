// Prints how loud each factory sound plays a held chord, one line per sound:
//     INDEX RMS VOLUME
// RMS is the level of the last 100 ms of a four-note chord (48 55 60 64, velocity 0.8, moved by
// TRANSPOSE semitones: a bass is judged in its own register) held for two seconds at 44.1 kHz
// and the sound's own tempo, the patch loaded as the instrument loads it; VOLUME is the sound's
// stored volume. Usage: factorylevels [FIRST LAST [TRANSPOSE]]
#include "engine/Synth.h"
#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

float heldLevel(const orx::FactoryPreset& preset, int transpose)
{
    constexpr int held = 2 * 44100, window = 4410, step = 512;
    auto engine = std::make_unique<kyv::Synth>(44100.f);
    kyv::Synth& synth = *engine;
    synth.patch = orx::factoryPlayedPatch(preset);
    synth.beatsPerSec = preset.bpm / 60.f;
    for (int key : { 48, 55, 60, 64 })
        synth.noteOn(key + transpose, 0.8f);
    std::vector<float> left(held), right(held);
    for (int i = 0; i < held; i += step)
        synth.render(left.data() + i, right.data() + i, std::min(step, held - i));
    double sum = 0.0;
    for (int i = held - window; i < held; ++i)
    {
        const double m = 0.5 * (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]);
        sum += m * m;
    }
    return static_cast<float>(std::sqrt(sum / window));
}

} // namespace

int main(int argc, char** argv)
{
    const auto& bank = orx::factoryBank();
    const int first = argc > 2 ? std::atoi(argv[1]) : 0;
    const int last = argc > 2 ? std::atoi(argv[2]) : static_cast<int>(bank.size()) - 1;
    const int transpose = argc > 3 ? std::atoi(argv[3]) : 0;
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(bank.size()); ++i)
    {
        const auto& preset = bank[static_cast<size_t>(i)];
        std::printf("%d %.9g %.9g\n", i, heldLevel(preset, transpose), preset.make().volume);
    }
    return 0;
}
