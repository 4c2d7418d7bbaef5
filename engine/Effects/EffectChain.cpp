#include "engine/Effects/EffectChain.h"

#include "engine/Effects/OutputStage.h"

#include <cmath>

namespace kyv
{

namespace
{
constexpr uint32_t renormalisePeriod = 512; // render calls between reverb phasor renormalisations
}

EffectChain::EffectChain(float sampleRate)
    : shelves(sampleRate), chorus(sampleRate), motion(sampleRate), wind(sampleRate),
      delay(sampleRate), reverse(sampleRate), reverb(sampleRate)
{
}

bool EffectChain::process(float& left, float& right, const Patch& patch, double beat, double beatsPerSec, int keyHeld) noexcept
{
    if (std::isfinite(beat))
        lastBeat = beat;
    if (const auto bps = static_cast<float>(beatsPerSec); std::isfinite(bps))
        lastBeatsPerSec = bps;

    multiDrive.process(left, right, patch.mdrive);
    shelves.process(left, right, patch.warmth, patch.air);
    chorus.process(left, right, patch.chorus);
    motion.process(left, right, patch.motrate, patch.motdepth);
    wind.process(left, right, { patch.wind, patch.windtone, patch.windmove, patch.windsync }, keyHeld, lastBeat);
    delay.process(left, right, patch.dlymix, patch.dlysec, patch.dlyfb);
    reverse.process(left, right, { patch.rvsmix, patch.rvsfb, patch.rvstime }, lastBeatsPerSec);
    reverb.process(left, right, patch.revmix, patch.revsize);

    if (output::finish(left, right, patch.volume))
        return false;
    clearNonFiniteMemories();
    return true;
}

// The multidrive and the output stage hold no memories and turn +0 into +0 (the volume, when
// finite, into a zero of its sign); the others say for themselves.
bool EffectChain::silent(const Patch& patch, int keyHeld) noexcept
{
    return std::isfinite(patch.volume) && shelves.silent(patch.warmth, patch.air) && chorus.silent()
        && motion.silent() && wind.silent({ patch.wind, patch.windtone, patch.windmove, patch.windsync }, keyHeld)
        && delay.silent(patch.dlymix) && reverse.silent() && reverb.silent(patch.revmix);
}

float EffectChain::skipSilent(int32_t count, const Patch& patch, double lastBeatOfRun, double beatsPerSec, int keyHeld) noexcept
{
    if (std::isfinite(lastBeatOfRun))
        lastBeat = lastBeatOfRun;
    if (const auto bps = static_cast<float>(beatsPerSec); std::isfinite(bps))
        lastBeatsPerSec = bps;

    // The clocks side by side, a sample at a time: each is a chain of dependent steps, and in one
    // loop the chains overlap instead of following one another.
    const ReverseDelay::Settings reverseSettings { patch.rvsmix, patch.rvsfb, patch.rvstime };
    JunoChorus::Clock chorusClock = chorus.silentClock(patch.chorus);
    Motion::Clock motionClock = motion.silentClock(patch.motrate, patch.motdepth);
    ReverseDelay::Clock reverseClock = reverse.silentClock(reverseSettings, lastBeatsPerSec);
    Reverb::Clock reverbClock = reverb.silentClock(patch.revmix);
    const bool anyTicks = chorusClock.ticks() || motionClock.ticks() || reverseClock.ticks() || reverbClock.ticks();
    for (int32_t i = 0; anyTicks && i < count; ++i)
    {
        chorusClock.tick();
        motionClock.tick();
        reverseClock.tick();
        reverbClock.tick();
    }
    chorus.endSilent(count, chorusClock);
    motion.endSilent(count, motionClock);
    reverse.endSilent(count, reverseClock, reverseSettings, lastBeatsPerSec);
    reverb.endSilent(count, reverbClock);

    wind.skipSilent(count, keyHeld);
    delay.skipSilent(count, patch.dlymix);
    return 0.f * patch.volume;
}

// Called when the guard silenced a sample. A non-finite input runs along the dry path straight
// to the guard, so a bad value written into a ring is caught in the sample that wrote it; one
// that slipped in through a feedback path surfaces later through the filter memory that reads
// the ring. So the latest writes are cleaned, and a stage whose filter memories went bad is
// cleared whole. The reverse echo's heads play its rings without a filter, so the samples they
// just read are cleaned too. Nothing here scans a whole ring unless a memory went bad, which
// keeps a run of bad input from costing more than a sample period.
void EffectChain::clearNonFiniteMemories() noexcept
{
    if (shelves.holdsNonFinite())
        shelves.clear();
    if (wind.holdsNonFinite())
        wind.clear();

    auto recover = [](auto& stage) {
        if (stage.holdsNonFinite())
            stage.clear();
        else
            stage.clearRecentNonFinite();
    };
    recover(chorus);
    recover(motion);
    recover(delay);
    recover(reverb);
    reverse.clearRecentNonFinite();
}

void EffectChain::afterRender(uint32_t renderCount) noexcept
{
    if (renderCount % renormalisePeriod == 0)
        reverb.renormalise();
}

} // namespace kyv
