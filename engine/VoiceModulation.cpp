#include "engine/Envelope.h"
#include "engine/Lfo.h"
#include "engine/MathConstants.h"
#include "engine/ModMatrix.h"
#include "engine/Voice.h"
#include "engine/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{

// Mod-wheel targets.
namespace wheel
{
constexpr int32_t vibrato = 0, filter = 1, wobble = 2, wave = 3, growl = 4, tremolo = 5;
} // namespace wheel

void addWheel(std::array<float, moddst::count>& sums, int32_t target, float w, float vibrato, float lfo2) noexcept
{
    switch (target)
    {
    case wheel::vibrato: sums[moddst::pitch] += w * vibrato; break;
    case wheel::filter: sums[moddst::cutoff] += 4.5f * w; break;
    case wheel::wobble: sums[moddst::cutoff] += 3.2f * w * lfo2; break;
    case wheel::wave:
        sums[moddst::wtPosition] += 0.8f * w;
        sums[moddst::osc1Wave] += 1.6f * w;
        sums[moddst::osc2Wave] += 1.6f * w;
        sums[moddst::pwm] += 0.25f * w;
        sums[moddst::fmIndex] += 4.f * w;
        break;
    case wheel::growl:
        sums[moddst::drive] += 0.7f * w;
        sums[moddst::cutoff] += 1.2f * w;
        sums[moddst::resonance] += 0.35f * w;
        break;
    case wheel::tremolo: sums[moddst::volume] += 0.45f * w * (vibrato - 1.f); break;
    default: break;
    }
}

// One-pole smoothing factor for a block of dt seconds and a time constant of tau seconds.
float smoothing(float dt, float tau) noexcept
{
    return 1.f - std::exp(-dt / tau);
}

} // namespace

VoiceBlockShared VoiceBlockShared::of(const Patch& p, float rate, int32_t length) noexcept
{
    VoiceBlockShared s;
    s.dt = static_cast<float>(length) / rate;
    s.fenvAttack = envelopeCoef(p.fa, 0.6f, rate);
    s.fenvDecay = envelopeCoef(p.fd, 0.33f, rate);
    s.fenvRelease = envelopeCoef(p.fr, 0.33f, rate);
    s.aenvAttack = envelopeCoef(p.aa, 0.6f, rate);
    s.aenvDecay = envelopeCoef(p.ad, 0.33f, rate);
    s.aenvRelease = envelopeCoef(p.ar, 0.33f, rate);
    s.glideSmoothing = p.glide > 0.f ? smoothing(s.dt, 0.35f * p.glide) : 0.f;
    s.driftSmoothing = smoothing(s.dt, 0.6f);
    s.cutoffSmoothing = smoothing(s.dt, 0.006f);
    s.baseCutoff = std::log2(std::max(p.cutoff, 20.f));
    s.hpCoef = p.hpf > 0.f ? std::exp(-twoPi * p.hpf / rate) : 0.f;
    return s;
}

VoiceControl Voice::controlStep(const VoiceBlockInput& in) noexcept
{
    const Patch& p = in.patch;
    const VoiceBlockShared& shared = in.shared;
    const float dt = shared.dt;
    VoiceControl out;

    // Unison spread: copies sit evenly from -0.5 to 0.5.
    const int32_t copies = p.unison;
    out.spread = copies >= 2 ? static_cast<float>(in.copyIndex % copies) / static_cast<float>(copies - 1) - 0.5f : 0.f;

    // The LFO rates follow last block's rate modulation: the LFOs run before the matrix.
    const float lfo1 = lfoUpdate(lfo1Phase, lfo1Held, lfo1Rng, p.lfo1rate, p.lfo1wave, p.lfo1sync,
                                 modSums[moddst::lfo1Rate], in.ppq, dt);
    const float lfo2 = lfoUpdate(lfo2Phase, lfo2Held, lfo2Rng, p.lfo2rate, p.lfo2wave, p.lfo2sync,
                                 modSums[moddst::lfo2Rate], in.ppq, dt);

    const std::array<float, modsrc::count> source {
        0.f,
        lfo1,
        lfo2,
        fenvLevel,
        aenvLevel,
        velocity,
        in.modWheel,
        in.aftertouch,
        static_cast<float>(note - 60) / 60.f,
        noteRandom,
        in.pitchBend,
    };

    std::array<float, moddst::count> sums {};
    for (const ModSlot& slot : p.mods)
    {
        // A code outside its list is treated as OFF: it never indexes the tables.
        const bool srcValid = slot.src > modsrc::off && slot.src < modsrc::count;
        const bool dstValid = slot.dst > moddst::off && slot.dst < moddst::count;
        if (! srcValid || ! dstValid || slot.amt == 0.f)
            continue;
        sums[static_cast<std::size_t>(slot.dst)] +=
            slot.amt * source[static_cast<std::size_t>(slot.src)] * modScaleOf(slot.dst);
    }

    const float w = in.modWheel * p.wheelamt;
    if (w > 0.f)
        addWheel(sums, p.wheeldst, w, in.vibrato, lfo2);

    modSums = sums;
    lfo1Value = lfo1;
    lfo2Value = lfo2;

    if (p.glide > 0.f)
        pitch += (targetPitch - pitch) * shared.glideSmoothing;
    else
        pitch = targetPitch;

    // Analog drift: a new random target about every 20 ms, followed with a 0.6 s time constant.
    driftTimer += dt;
    if (driftTimer > 0.02f)
    {
        driftTimer = 0.f;
        driftTarget = xorshift32(rng) * p.drift * 1.7f;
    }
    drift += (driftTarget - drift) * shared.driftSmoothing;

    // Vibrato is silent for vibdelay seconds after a trigger, then fades in over 0.6 s.
    age += dt;
    const float vibratoAmount = std::clamp((age - p.vibdelay) / 0.6f, 0.f, 1.f) * p.vibdepth;
    const float pitchEnv = p.penv != 0.f ? p.penv * std::exp(-age / std::max(p.penvt, 0.002f)) : 0.f;

    out.pitch = pitch + 2.f * out.spread * p.unidet + drift + vibratoAmount * in.vibrato + pitchEnv
              + sums[moddst::pitch] + in.pitchBend * p.bend;

    // Pulse-width LFO: a free-running triangle per voice.
    pwmPhase += p.pwmrate * dt;
    if (pwmPhase >= 1.f)
        pwmPhase -= std::floor(pwmPhase);
    out.pulseWidth = p.pwm * 0.4f * (1.f - 4.f * std::abs(pwmPhase - 0.5f)) + sums[moddst::pwm];

    fenvAttack = shared.fenvAttack;
    fenvDecay = shared.fenvDecay;
    fenvRelease = shared.fenvRelease;
    fenvSustain = p.fs;
    fenvLoop = p.floop;
    aenvAttack = shared.aenvAttack;
    aenvDecay = shared.aenvDecay;
    aenvRelease = shared.aenvRelease;
    aenvSustain = p.as;

    // Velocity 0.7 leaves the envelope amount as set.
    out.velocityFactor = 1.f - (1.f - velocity) * p.veltoa;
    out.fenvDepth = p.envamt * (1.f + (velocity - 0.7f) * p.veltof);

    // Base cutoff in octaves, tracking the full block pitch, smoothed with a 6 ms one-pole. A
    // negative cutoffOct means not yet set: the first block jumps.
    const float target = shared.baseCutoff + (out.pitch - 60.f) * p.keytrack / 12.f + lfo1 * p.lfo1filt;
    const float start = cutoffOct >= 0.f ? cutoffOct : target;
    cutoffOct = start + (target - start) * shared.cutoffSmoothing;

    const float volume = std::clamp(1.f + sums[moddst::volume], 0.f, 2.f);

    // Ramps end one step short of their target; the next block starts on it.
    float previousCutMod = prevCutMod;
    float previousVolume = prevVolume;
    if (firstBlock)
    {
        firstBlock = false;
        previousCutMod = sums[moddst::cutoff];
        previousVolume = volume;
    }
    const float length = static_cast<float>(in.length);
    out.cutoffStart = start + previousCutMod;
    out.cutoffStep = ((cutoffOct + sums[moddst::cutoff]) - out.cutoffStart) / length;
    out.volumeStart = previousVolume;
    out.volumeStep = (volume - previousVolume) / length;
    prevCutMod = sums[moddst::cutoff];
    prevVolume = volume;
    return out;
}

} // namespace kyv
