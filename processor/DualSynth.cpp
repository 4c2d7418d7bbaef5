#include "processor/DualSynth.h"

#include <algorithm>

namespace orx
{

void DualSynth::prepare(float sampleRate, int maxBlockSize)
{
    // Each old engine is destroyed after its replacement exists.
    engines[0] = std::make_unique<kyv::Synth>(sampleRate);
    engines[1] = std::make_unique<kyv::Synth>(sampleRate);
    owns.clear();
    owns.reserve(kyv::noteLimits::engineNotes);
    active = 0;
    const auto span = static_cast<std::size_t>(std::max(maxBlockSize, 4096));
    scratchL.reserve(span);
    scratchR.reserve(span);
}

void DualSynth::noteOn(int key, float vel)
{
    if (owns.size() >= static_cast<std::size_t>(kyv::noteLimits::engineNotes))
        return;
    engines[active]->noteOn(key, vel);
    owns.push_back({ key, active });
}

void DualSynth::noteOff(int key)
{
    const auto own = std::find_if(owns.begin(), owns.end(), [key](const Own& o) { return o.key == key; });
    if (own == owns.end())
    {
        // The active engine ignores a key it does not hold.
        engines[active]->noteOff(key);
        return;
    }
    engines[own->engine]->noteOff(key);
    owns.erase(own);
}

void DualSynth::switchEngine()
{
    const int idle = 1 - active;
    if (sounds(idle))
        engines[idle]->releaseAll();
    active = idle;
}

void DualSynth::render(float* left, float* right, int n)
{
    engines[active]->render(left, right, n);

    // Once its last voice is idle the other engine costs nothing: its effect tails stop
    // with it and resume from their buffers when it sounds again.
    const int other = 1 - active;
    if (n < 1 || !sounds(other))
        return;
    const auto count = static_cast<std::size_t>(n);
    scratchL.resize(count);
    scratchR.resize(count);
    engines[other]->render(scratchL.data(), scratchR.data(), n);
    for (std::size_t i = 0; i < count; ++i)
    {
        left[i] += scratchL[i];
        right[i] += scratchR[i];
    }
}

void DualSynth::releaseAll()
{
    engines[0]->releaseAll();
    engines[1]->releaseAll();
    owns.clear();
}

bool DualSynth::sounds(int e) const
{
    const auto& voices = engines[static_cast<std::size_t>(e)]->voices;
    return std::any_of(voices.begin(), voices.end(), [](const kyv::Voice& v) { return v.aenvStage != 0; });
}

} // namespace orx
