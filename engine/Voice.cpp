#include "engine/Voice.h"

#include "engine/Envelope.h"
#include "engine/FastExp2.h"
#include "engine/FmOperator.h"
#include "engine/LadderFilter.h"
#include "engine/MathConstants.h"
#include "engine/StateVariableFilter.h"
#include "engine/SuperSaw.h"
#include "engine/VoiceFilterTypes.h"
#include "engine/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace kyv
{

namespace
{

// Oscillator mode codes.
namespace oscmode
{
constexpr int32_t analog = 0, superSaw = 1, fm = 2, wavetable = 3;
} // namespace oscmode

void clearRings(Osc& osc) noexcept
{
    osc.naive.fill(0.f);
    osc.corr.fill(0.f);
}

// Clamps like std::clamp but sends NaN to the lower bound, so a broken value cannot reach the
// exponent bits of fastExp2.
float clampOrLow(float x, float low, float high) noexcept
{
    return std::fmin(std::fmax(x, low), high);
}

} // namespace

void Voice::start(int noteNumber, float vel, const Patch& patch, bool retrigger, unsigned startOrder) noexcept
{
    const bool wasIdle = aenvStage == envstage::idle;
    noteRandom = xorshift32(rng);
    note = noteNumber;
    velocity = vel;
    released = false;
    order = startOrder;
    targetPitch = static_cast<float>(noteNumber);
    if (wasIdle || ! (patch.glide > 0.f))
        pitch = targetPitch;

    if (wasIdle || retrigger)
    {
        age = 0.f;
        fenvStage = envstage::attack;
        aenvStage = envstage::attack;
        if (patch.keysync)
        {
            osc1.phase = patch.o1shape < 0.5f ? 0.25f : 0.5f;
            osc2.phase = patch.o2shape < 0.5f ? 0.25f : 0.5f;
            subOsc.phase = 0.5f;
            clearRings(osc1);
            clearRings(osc2);
            clearRings(subOsc);
            fm1Phase = fm1ModPhase = fm1Fb1 = fm1Fb2 = 0.f;
            fm2Phase = fm2ModPhase = fm2Fb1 = fm2Fb2 = 0.f;
            wt1.phase = 0.f;
            wt2.phase = 0.f;
        }
    }
    if (! wasIdle)
        return;

    if (! patch.keysync)
    {
        osc1.phase = 0.5f + 0.5f * xorshift32(rng);
        osc2.phase = 0.5f + 0.5f * xorshift32(rng);
        subOsc.phase = osc1.phase;
        clearRings(osc1);
        clearRings(osc2);
        clearRings(subOsc);
        fm1Phase = fm1ModPhase = fm1Fb1 = fm1Fb2 = 0.f;
        fm2Phase = fm2ModPhase = fm2Fb1 = fm2Fb2 = 0.f;
        wt1.phase = 0.5f + 0.5f * xorshift32(rng);
        wt2.phase = 0.5f + 0.5f * xorshift32(rng);
    }

    ladder.fill(0.f);
    ladderSat.fill(0.f);
    svf1 = 0.f;
    svf2 = 0.f;
    lastOut = 0.f;
    cutoffOct = -1.f;
    lastOsc2 = 0.f;
    ssNaive.fill(0.f);
    ssCorr.fill(0.f);
    firstBlock = true;
}

void Voice::release() noexcept
{
    if (fenvStage != envstage::idle)
        fenvStage = envstage::release;
    if (aenvStage != envstage::idle)
        aenvStage = envstage::release;
    released = true;
}

void Voice::renderBlock(const VoiceBlockInput& in, float* mixL, float* mixR) noexcept
{
    const VoiceControl control = controlStep(in);
    renderSignal(in, control, mixL, mixR);
}

void Voice::renderSignal(const VoiceBlockInput& in, const VoiceControl& control, float* mixL, float* mixR) noexcept
{
    const Patch& p = in.patch;
    const float R = in.rate;
    const float P = control.pitch;
    const float fenvAtStart = fenvLevel;

    // Block preparation: everything that only depends on the patch and the block's control values.
    const float inc1 = 440.f * std::exp2((12.f * p.o1oct + P + modSums[moddst::osc1Pitch] - 69.f) / 12.f) / R;
    const float inc2 = 440.f
                     * std::exp2((12.f * p.o2oct + P + p.o2semi + p.o2fine + fenvAtStart * p.o2env
                                  + modSums[moddst::osc2Pitch] - 69.f)
                                 / 12.f)
                     / R;
    const float subInc = p.suboct >= -1 ? inc1 * 0.5f : inc1 * 0.25f;
    const float shape1 = std::clamp(p.o1shape + modSums[moddst::osc1Wave], 0.f, 3.f);
    const float shape2 = std::clamp(p.o2shape + modSums[moddst::osc2Wave], 0.f, 3.f);
    const float fmIndex1 = std::max(0.f, p.fm1index + modSums[moddst::fmIndex]);
    const float fmIndex2 = std::max(0.f, p.fm2index + modSums[moddst::fmIndex]);
    const float wtPos1 = std::clamp(p.wt1pos + modSums[moddst::wtPosition], 0.f, 1.f);
    const float wtPos2 = std::clamp(p.wt2pos + modSums[moddst::wtPosition], 0.f, 1.f);
    const float noiseLevel = std::clamp(p.noise + modSums[moddst::noise], 0.f, 1.f);
    const float level2 = std::clamp(p.o2lvl + modSums[moddst::osc2Level], 0.f, 1.f);
    const int32_t mode1 = p.supersaw ? oscmode::superSaw : p.o1mode;
    const int32_t mode2 = p.o2mode;

    const float resonance = std::clamp(p.res + modSums[moddst::resonance], 0.f, 1.f);
    const float drive = std::clamp(p.drive + modSums[moddst::drive], 0.f, 1.f);
    const float driveGain = 1.f + 3.f * drive;
    const float sqrtDrive = std::sqrt(driveGain);
    const float shaping = 0.35f + 0.65f * drive;
    const bool highPassOn = p.hpf > 0.f;
    const float hpCoef = highPassOn ? std::exp(-twoPi * p.hpf / R) : 0.f;
    const float fcMax = 0.45f * R;
    const float damping = 2.f - 1.95f * resonance;
    const bool ladderType = ftype::isLadder(p.ftype);
    const LadderVoicing voicing = ladderVoicing(p.ftype, shaping);

    const float pan = std::clamp(0.5f + p.unispread * control.spread + 0.5f * modSums[moddst::pan], 0.f, 1.f);
    const float gainL = std::sqrt(1.f - pan);
    const float gainR = std::sqrt(pan);

    for (int32_t i = 0; i < in.length; ++i)
    {
        const float inc1x = inc1 * (1.f + p.xmod * lastOsc2 * 0.5f);

        bool wrapped1 = false;
        float frac1 = 0.f;
        float o1;
        switch (mode1)
        {
        case oscmode::wavetable:
        {
            const float before = wt1.phase;
            o1 = wt1.tick(inc1x, p.wt1table, wtPos1);
            if (wt1.phase < before)
            {
                wrapped1 = true;
                frac1 = std::clamp(wt1.phase / std::max(1e-6f, inc1x), 0.f, 0.999f);
            }
            break;
        }
        case oscmode::fm:
            o1 = fmTick({ fm1Phase, fm1ModPhase, fm1Fb1, fm1Fb2 }, p.fm1ratio, p.fm1fb, fmIndex1, inc1x, wrapped1, frac1);
            break;
        case oscmode::superSaw:
            // Cross modulation does not reach the supersaw, and it reports no wrap.
            o1 = SuperSaw::tick(ssPhase, ssNaive, ssCorr, ssIndex, inc1, p.ssdet, p.ssmix);
            break;
        default:
            o1 = osc1.tick(inc1x, shape1, control.pulseWidth, wrapped1, frac1, -1.f);
            break;
        }

        float o2;
        switch (mode2)
        {
        case oscmode::wavetable: o2 = wt2.tick(inc2, p.wt2table, wtPos2); break;
        case oscmode::fm:
        {
            bool unusedWrap = false;
            float unusedFrac = 0.f;
            o2 = fmTick({ fm2Phase, fm2ModPhase, fm2Fb1, fm2Fb2 }, p.fm2ratio, p.fm2fb, fmIndex2, inc2, unusedWrap,
                        unusedFrac);
            break;
        }
        default:
        {
            // Only the analog oscillator 2 is ever hard-synced.
            const float syncFrac = p.sync && mode1 != oscmode::superSaw && wrapped1 ? frac1 : -1.f;
            bool unusedWrap = false;
            float unusedFrac = 0.f;
            o2 = osc2.tick(inc2, shape2, control.pulseWidth, unusedWrap, unusedFrac, syncFrac);
            break;
        }
        }
        lastOsc2 = o2;

        float so = 0.f;
        if (p.sub > 0.f)
        {
            bool unusedWrap = false;
            float unusedFrac = 0.f;
            so = subOsc.tick(subInc, 2.f, 0.f, unusedWrap, unusedFrac, -1.f);
        }
        const float nz = noiseLevel > 0.f ? xorshift32(rng) : 0.f;

        float x = 0.5f
                * (p.o1lvl * o1 + (1.f - p.ring) * level2 * o2 + p.ring * level2 * o1 * o2 + p.sub * so
                   + 0.6f * noiseLevel * nz + 1.5f * p.feedback * lastOut);

        if (highPassOn)
        {
            const float y = hpCoef * (hpOut + x - hpIn);
            hpIn = x;
            hpOut = y;
            x = y;
        }

        const float F = envelopeStep(fenvStage, fenvLevel, fenvAttack, fenvDecay, fenvSustain, fenvRelease, fenvLoop);
        const float A = envelopeStep(aenvStage, aenvLevel, aenvAttack, aenvDecay, aenvSustain, aenvRelease, aenvLoop);

        const float fi = static_cast<float>(i);
        const float cutoff = clampOrLow(control.cutoffStart + fi * control.cutoffStep + F * control.fenvDepth, -60.f, 60.f);
        const float fc = std::min(fastExp2(cutoff), fcMax);

        const float y = ladderType
                          ? ladderTick(ladder, ladderSat, voicing, x, fc, R, resonance, driveGain, sqrtDrive, p.poles)
                          : svfTick(svf1, svf2, p.ftype, x, fc, R, damping, driveGain);

        lastOut = y;
        const float v = (control.volumeStart + fi * control.volumeStep) * ((A * y) * control.velocityFactor);
        mixL[i] += v * gainL;
        mixR[i] += v * gainR;
    }
}

} // namespace kyv
