#include "engine/Voice.h"

#include "engine/Bounded.h"
#include "engine/Envelope.h"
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

// Empties the analog oscillators' rings and zeroes the FM oscillators, for a restart of every
// oscillator from a fresh phase.
void clearOscillatorMemories(Voice& v) noexcept
{
    clearRings(v.osc1);
    clearRings(v.osc2);
    clearRings(v.subOsc);
    v.dormantOsc2.held = false;
    v.fm1Phase = v.fm1ModPhase = v.fm1Fb1 = v.fm1Fb2 = 0.f;
    v.fm2Phase = v.fm2ModPhase = v.fm2Fb1 = v.fm2Fb2 = 0.f;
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
            clearOscillatorMemories(*this);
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
        clearOscillatorMemories(*this);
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
    Voice* self = this;
    const VoiceBlock block = prepareBlock(in, control);
    renderVoices(&self, &block, 1, in.length, mixL, mixR);
}

VoiceBlock Voice::prepareBlock(const VoiceBlockInput& in, const VoiceControl& control) const noexcept
{
    const Patch& p = in.patch;
    const float R = in.rate;
    const float P = control.pitch;
    VoiceBlock b;
    b.patch = &p;
    b.rate = R;
    b.control = control;

    b.inc1 = 440.f * std::exp2((12.f * p.o1oct + P + modSums[moddst::osc1Pitch] - 69.f) / 12.f) / R;
    // Oscillator 2 follows the filter envelope as it stands at the block start.
    b.inc2 = 440.f
           * std::exp2((12.f * p.o2oct + P + p.o2semi + p.o2fine + fenvLevel * p.o2env + modSums[moddst::osc2Pitch] - 69.f)
                       / 12.f)
           / R;
    b.subInc = p.suboct >= -1 ? b.inc1 * 0.5f : b.inc1 * 0.25f;
    b.wave1 = oscWave(std::clamp(p.o1shape + modSums[moddst::osc1Wave], 0.f, 3.f), control.pulseWidth);
    b.wave2 = oscWave(std::clamp(p.o2shape + modSums[moddst::osc2Wave], 0.f, 3.f), control.pulseWidth);
    b.subWave = oscWave(2.f, 0.f);
    b.fmIndex1 = std::max(0.f, p.fm1index + modSums[moddst::fmIndex]);
    b.fmIndex2 = std::max(0.f, p.fm2index + modSums[moddst::fmIndex]);
    b.noiseLevel = std::clamp(p.noise + modSums[moddst::noise], 0.f, 1.f);
    const float level2 = std::clamp(p.o2lvl + modSums[moddst::osc2Level], 0.f, 1.f);
    b.plainLevel2 = (1.f - p.ring) * level2;
    b.ringLevel2 = p.ring * level2;
    b.noiseGain = 0.6f * b.noiseLevel;
    b.feedbackGain = 1.5f * p.feedback;
    b.mode1 = p.supersaw ? oscmode::superSaw : p.o1mode;
    b.mode2 = p.o2mode;
    if (b.mode1 == oscmode::superSaw)
        b.superSaw = SuperSaw::saws(b.inc1, p.ssdet, p.ssmix);
    if (b.mode1 == oscmode::wavetable)
        b.wtFrames1 = WtFrames::of(p.wt1table, std::clamp(p.wt1pos + modSums[moddst::wtPosition], 0.f, 1.f));
    if (b.mode2 == oscmode::wavetable)
        b.wtFrames2 = WtFrames::of(p.wt2table, std::clamp(p.wt2pos + modSums[moddst::wtPosition], 0.f, 1.f));

    b.resonance = std::clamp(p.res + modSums[moddst::resonance], 0.f, 1.f);
    const float drive = std::clamp(p.drive + modSums[moddst::drive], 0.f, 1.f);
    b.driveGain = 1.f + 3.f * drive;
    b.sqrtDrive = std::sqrt(b.driveGain);
    b.highPassOn = p.hpf > 0.f;
    b.hpCoef = in.shared.hpCoef;
    b.fcMax = 0.45f * R;
    b.damping = 2.f - 1.95f * b.resonance;
    b.ladderType = ftype::isLadder(p.ftype);
    b.voicing = ladderVoicing(p.ftype, 0.35f + 0.65f * drive);

    const float pan = std::clamp(0.5f + p.unispread * control.spread + 0.5f * modSums[moddst::pan], 0.f, 1.f);
    b.gainL = std::sqrt(1.f - pan);
    b.gainR = std::sqrt(pan);
    b.osc2Dormant = b.mode2 != oscmode::wavetable && b.mode2 != oscmode::fm && b.plainLevel2 == 0.f
                 && b.ringLevel2 == 0.f && p.xmod == 0.f && ! p.sync && in.length >= minDormantLength;
    return b;
}

void Voice::settleOsc2(const VoiceBlock& b, int32_t length) noexcept
{
    if (b.osc2Dormant)
    {
        dormantOsc2 = { true, osc2.phase, osc2.index, b.inc2, b.wave2, length };
        osc2.skipTicks(b.inc2, length);
        return;
    }
    if (! dormantOsc2.held)
        return;
    const DormantBlock& d = dormantOsc2;
    osc2.corr.fill(0.f);
    osc2.phase = d.phase;
    osc2.index = d.index;
    bool wrapped = false;
    float frac = 0.f;
    for (int32_t i = 0; i < d.length; ++i)
        lastOsc2 = osc2.tick(d.inc, d.wave, wrapped, frac, -1.f);
    dormantOsc2.held = false;
}

// Inlined into the voice loops, its only callers, so that consecutive voices' samples overlap
// instead of each waiting on a call.
[[gnu::always_inline]] inline float Voice::filterInput(const VoiceBlock& b, int32_t i, const FmSamples& fm, float& cutoff, float& amp) noexcept
{
    const Patch& p = *b.patch;
    const float inc1x = osc1Increment(b);

    bool wrapped1 = false;
    float frac1 = 0.f;
    float o1;
    switch (b.mode1)
    {
    case oscmode::wavetable:
    {
        const float before = wt1.phase;
        o1 = wt1.tick(inc1x, b.wtFrames1);
        if (wt1.phase < before)
        {
            wrapped1 = true;
            frac1 = std::clamp(wt1.phase / std::max(1e-6f, inc1x), 0.f, 0.999f);
        }
        break;
    }
    case oscmode::fm:
        o1 = fm.o1;
        wrapped1 = fm.wrapped1;
        frac1 = fm.frac1;
        break;
    case oscmode::superSaw:
        // Cross modulation does not reach the supersaw, and it reports no wrap.
        o1 = SuperSaw::tick(ssPhase, ssNaive, ssCorr, ssIndex, b.superSaw);
        break;
    default:
        o1 = osc1.tick(inc1x, b.wave1, wrapped1, frac1, -1.f);
        break;
    }

    float o2;
    bool unusedWrap = false;
    float unusedFrac = 0.f;
    switch (b.mode2)
    {
    case oscmode::wavetable: o2 = wt2.tick(b.inc2, b.wtFrames2); break;
    case oscmode::fm: o2 = fm.o2; break;
    default:
    {
        if (b.osc2Dormant)
        {
            o2 = 0.f;
            break;
        }
        // Only the analog oscillator 2 is ever hard-synced.
        const float syncFrac = p.sync && b.mode1 != oscmode::superSaw && wrapped1 ? frac1 : -1.f;
        o2 = osc2.tick(b.inc2, b.wave2, unusedWrap, unusedFrac, syncFrac);
        break;
    }
    }
    lastOsc2 = o2;

    // The sub oscillator and the noise generator stand still while they are off.
    const float so = p.sub > 0.f ? subOsc.tick(b.subInc, b.subWave, unusedWrap, unusedFrac, -1.f) : 0.f;
    const float nz = b.noiseLevel > 0.f ? xorshift32(rng) : 0.f;

    float x = 0.5f
            * (p.o1lvl * o1 + b.plainLevel2 * o2 + b.ringLevel2 * o1 * o2 + p.sub * so + b.noiseGain * nz
               + b.feedbackGain * lastOut);

    if (b.highPassOn)
    {
        const float y = b.hpCoef * (hpOut + x - hpIn);
        hpIn = x;
        hpOut = y;
        x = y;
    }

    const float F = envelopeStep(fenvStage, fenvLevel, fenvAttack, fenvDecay, fenvSustain, fenvRelease, fenvLoop);
    // The amplitude envelope never loops.
    amp = envelopeStep(aenvStage, aenvLevel, aenvAttack, aenvDecay, aenvSustain, aenvRelease, false);

    cutoff =
        bounded(b.control.cutoffStart + static_cast<float>(i) * b.control.cutoffStep + F * b.control.fenvDepth, -60.f, 60.f);
    return x;
}

namespace
{

void addPanned(const VoiceBlock& b, float v, float& mixL, float& mixR) noexcept
{
    mixL += v * b.gainL;
    mixR += v * b.gainR;
}

// The FM oscillators of the voices in one call, four voices to a set of lanes in each oscillator
// slot, so that their sines are taken four at a time. Their state stays in the lanes for the
// block. All voices share the patch, so they share the slots' modes, ratios and feedback.
class FmVoiceLanes
{
public:
    FmVoiceLanes(Voice* const* voices, const VoiceBlock* blocks, int voiceCount) noexcept
        : count(voiceCount), sets((voiceCount + laneCount - 1) / laneCount),
          slot1(blocks[0].mode1 == oscmode::fm), slot2(blocks[0].mode2 == oscmode::fm)
    {
        if (! slot1 && ! slot2)
            return;
        const Patch& p = *blocks[0].patch;
        xmod = splat(p.xmod);
        ratio1 = splat(p.fm1ratio);
        feedback1 = splat(p.fm1fb);
        ratio2 = splat(p.fm2ratio);
        feedback2 = splat(p.fm2fb);
        for (int k = 0; k < count; ++k)
        {
            const Voice& v = *voices[k];
            const auto g = static_cast<std::size_t>(k / laneCount);
            const int lane = k % laneCount;
            osc1[g].phase[lane] = v.fm1Phase;
            osc1[g].modPhase[lane] = v.fm1ModPhase;
            osc1[g].fb1[lane] = v.fm1Fb1;
            osc1[g].fb2[lane] = v.fm1Fb2;
            osc2[g].phase[lane] = v.fm2Phase;
            osc2[g].modPhase[lane] = v.fm2ModPhase;
            osc2[g].fb1[lane] = v.fm2Fb1;
            osc2[g].fb2[lane] = v.fm2Fb2;
            index1[g][lane] = blocks[k].fmIndex1;
            index2[g][lane] = blocks[k].fmIndex2;
            inc2[g][lane] = blocks[k].inc2;
            blockInc1[g][lane] = blocks[k].inc1;
        }
        // Lanes without a voice repeat the last voice; their results are never used.
        for (int k = 0; k < sets * laneCount; ++k)
            laneVoices[static_cast<std::size_t>(k / laneCount)][static_cast<std::size_t>(k % laneCount)] =
                voices[std::min(k, count - 1)];
    }

    // The FM oscillators' samples of the coming sample, samples[k] for voice k. Oscillator 1
    // takes each voice's cross-modulated increment, so this runs before the voices' samples. All
    // modulators run before the carriers, so that the lane sets' sines run side by side.
    // Flattened: the carriers' steps, inlined, overlap instead of waiting on one call each.
    [[gnu::flatten]] void tick(std::array<FmSamples, 16>& samples) noexcept
    {
        const auto setCount = static_cast<std::size_t>(sets);
        std::array<FloatLanes, maxSets> inc1 {}, mInc1 {}, mInc2 {}, mod1 {}, mod2 {};
        if (slot1)
            for (std::size_t g = 0; g < setCount; ++g)
            {
                // Each voice's osc1Increment, taken in lanes; the lane gathers its last
                // oscillator-2 sample straight into a register.
                const std::array<const Voice*, laneCount>& v = laneVoices[g];
                const FloatLanes lastOsc2 { v[0]->lastOsc2, v[1]->lastOsc2, v[2]->lastOsc2, v[3]->lastOsc2 };
                inc1[g] = blockInc1[g] * (1.f + xmod * lastOsc2 * 0.5f);
                mInc1[g] = ratio1 * inc1[g];
                mod1[g] = osc1[g].modulator(mInc1[g], feedback1);
            }
        if (slot2)
            for (std::size_t g = 0; g < setCount; ++g)
            {
                mInc2[g] = ratio2 * inc2[g];
                mod2[g] = osc2[g].modulator(mInc2[g], feedback2);
            }

        IntLanes wrapped {};
        FloatLanes frac {};
        if (slot1)
            for (std::size_t g = 0; g < setCount; ++g)
            {
                const FloatLanes out = osc1[g].carrier(mInc1[g], index1[g], inc1[g], mod1[g], wrapped, frac);
                for (int lane = 0; lane < laneCount && voiceIndex(g, lane) < count; ++lane)
                {
                    FmSamples& s = samples[static_cast<std::size_t>(voiceIndex(g, lane))];
                    s.o1 = out[lane];
                    s.wrapped1 = wrapped[lane] != 0;
                    s.frac1 = s.wrapped1 ? frac[lane] : 0.f;
                }
            }
        if (slot2)
            for (std::size_t g = 0; g < setCount; ++g)
            {
                const FloatLanes out = osc2[g].carrier(mInc2[g], index2[g], inc2[g], mod2[g], wrapped, frac);
                for (int lane = 0; lane < laneCount && voiceIndex(g, lane) < count; ++lane)
                    samples[static_cast<std::size_t>(voiceIndex(g, lane))].o2 = out[lane];
            }
    }

    // True when an oscillator slot is in FM mode: only then is there anything to tick.
    bool active() const noexcept
    {
        return slot1 || slot2;
    }

    // The oscillators' state back into the voices at the end of the block.
    void store(Voice* const* voices) const noexcept
    {
        if (! slot1 && ! slot2)
            return;
        for (int k = 0; k < count; ++k)
        {
            Voice& v = *voices[k];
            const auto g = static_cast<std::size_t>(k / laneCount);
            const int lane = k % laneCount;
            if (slot1)
            {
                v.fm1Phase = osc1[g].phase[lane];
                v.fm1ModPhase = osc1[g].modPhase[lane];
                v.fm1Fb1 = osc1[g].fb1[lane];
                v.fm1Fb2 = osc1[g].fb2[lane];
            }
            if (slot2)
            {
                v.fm2Phase = osc2[g].phase[lane];
                v.fm2ModPhase = osc2[g].modPhase[lane];
                v.fm2Fb1 = osc2[g].fb1[lane];
                v.fm2Fb2 = osc2[g].fb2[lane];
            }
        }
    }

private:
    static constexpr std::size_t maxSets = 16 / laneCount;

    static int voiceIndex(std::size_t set, int lane) noexcept
    {
        return static_cast<int>(set) * laneCount + lane;
    }

    int count;
    int sets;
    bool slot1;
    bool slot2;
    FloatLanes xmod {}, ratio1 {}, feedback1 {}, ratio2 {}, feedback2 {};
    std::array<std::array<const Voice*, laneCount>, maxSets> laneVoices {};
    std::array<FloatLanes, maxSets> blockInc1 {};
    std::array<FmLanes, maxSets> osc1 {};
    std::array<FmLanes, maxSets> osc2 {};
    std::array<FloatLanes, maxSets> index1 {};
    std::array<FloatLanes, maxSets> index2 {};
    std::array<FloatLanes, maxSets> inc2 {};
};

// One sample's filter inputs of every voice, four voices to a set of lanes, with the cutoffs (in
// octaves) and the amplitudes that the voices' amplifiers take after the filter.
struct FilterInputs
{
    static constexpr std::size_t maxSets = 16 / laneCount;
    std::array<FloatLanes, maxSets> x {};
    std::array<FloatLanes, maxSets> cutoff {};
    std::array<float, 16> amp {};
};

[[gnu::always_inline]] inline void gatherFilterInputs(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t i,
                                                      const std::array<FmSamples, 16>& fm, FilterInputs& in) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto g = static_cast<std::size_t>(k / laneCount);
        const int lane = k % laneCount;
        float octaves = 0.f;
        const auto voice = static_cast<std::size_t>(k);
        in.x[g][lane] = voices[k]->filterInput(blocks[k], i, fm[voice], octaves, in.amp[voice]);
        in.cutoff[g][lane] = octaves;
    }
}

// The filter outputs through each voice's amplifier and pan into the mix, in voice order.
[[gnu::always_inline]] inline void mixFilterOutputs(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t i,
                                                    const std::array<FloatLanes, FilterInputs::maxSets>& y,
                                                    const std::array<float, 16>& amp, float& mixL, float& mixR) noexcept
{
    // Summed in registers: through the references every voice's sum would wait on the last
    // voice's store.
    float sumL = mixL;
    float sumR = mixR;
    for (int k = 0; k < count; ++k)
    {
        const float out = y[static_cast<std::size_t>(k / laneCount)][k % laneCount];
        addPanned(blocks[k], voices[k]->amplify(blocks[k], i, out, amp[static_cast<std::size_t>(k)]), sumL, sumR);
    }
    mixL = sumL;
    mixR = sumR;
}

// The ladder voicings, four voices to a set of lanes, in `groups` sets. All voices of an engine
// share the patch, so they share the voicing's saturation and the output tap.
template <int groups>
void renderLadderVoices(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL,
                        float* mixR) noexcept
{
    constexpr int maxGroups = 16 / laneCount;
    std::array<LadderLanes, maxGroups> lanes {};
    for (int k = 0; k < count; ++k)
    {
        LadderLanes& group = lanes[static_cast<std::size_t>(k / laneCount)];
        const int lane = k % laneCount;
        const VoiceBlock& b = blocks[k];
        for (std::size_t n = 0; n < 4; ++n)
        {
            group.stage[n][lane] = voices[k]->ladder[n];
            group.stageSat[n][lane] = voices[k]->ladderSat[n];
        }
        group.setLane(lane, b.voicing, b.resonance, b.driveGain, b.sqrtDrive);
    }
    const bool saturateStages = blocks[0].voicing.stageSat;
    const int32_t poles = blocks[0].patch->poles;
    const float rate = blocks[0].rate;
    const FloatLanes fcMax = splat(blocks[0].fcMax);

    FmVoiceLanes fm(voices, blocks, count);
    const bool fmActive = fm.active();
    // Every sample's tick overwrites the FM slots' fields; the others stay unused.
    std::array<FmSamples, 16> fmSamples {};
    // Every sample overwrites the voices' lanes; lanes without a voice keep their zeros.
    FilterInputs inputs;
    std::array<FloatLanes, maxGroups> lastCutoff {};
    std::array<FloatLanes, maxGroups> G {};
    for (int32_t i = 0; i < length; ++i)
    {
        if (fmActive)
            fm.tick(fmSamples);
        gatherFilterInputs(voices, blocks, count, i, fmSamples, inputs);
        const auto& x = inputs.x;
        const auto& cutoff = inputs.cutoff;
        // The lane sets' steps interleaved, so that their chains run side by side.
        const auto sets = static_cast<std::size_t>(groups);
        std::array<FloatLanes, maxGroups> in {};
        for (std::size_t g = 0; g < sets; ++g)
        {
            // A cutoff that holds from one sample to the next keeps its coefficient.
            if (i == 0 || ! sameBits(cutoff[g], lastCutoff[g]))
            {
                G[g] = ladderCoefLanes(lowerTo(fastExp2Lanes(cutoff[g]), fcMax), rate);
                lastCutoff[g] = cutoff[g];
            }
            in[g] = lanes[g].input(x[g], saturateStages);
        }
        for (std::size_t n = 0; n < 4; ++n)
            for (std::size_t g = 0; g < sets; ++g)
                in[g] = lanes[g].stageStep(n, in[g], G[g], saturateStages);
        std::array<FloatLanes, maxGroups> y {};
        for (std::size_t g = 0; g < sets; ++g)
            y[g] = lanes[g].output(poles);
        mixFilterOutputs(voices, blocks, count, i, y, inputs.amp, mixL[i], mixR[i]);
    }

    fm.store(voices);

    // Only the "LADDER" voicing keeps its saturated stage outputs.
    for (int k = 0; k < count; ++k)
    {
        const LadderLanes& group = lanes[static_cast<std::size_t>(k / laneCount)];
        const int lane = k % laneCount;
        for (std::size_t n = 0; n < 4; ++n)
        {
            voices[k]->ladder[n] = group.stage[n][lane];
            if (saturateStages)
                voices[k]->ladderSat[n] = group.stageSat[n][lane];
        }
    }
}

// The state-variable filters, four voices to a set of lanes, in `sets` sets. All voices of an
// engine share the patch, so they share the filter's output.
template <int sets>
void renderStateVariableVoices(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL,
                               float* mixR) noexcept
{
    constexpr int maxSets = 16 / laneCount;
    std::array<StateVariableLanes, maxSets> filters {};
    for (int k = 0; k < count; ++k)
    {
        StateVariableLanes& set = filters[static_cast<std::size_t>(k / laneCount)];
        const int lane = k % laneCount;
        set.s1[lane] = voices[k]->svf1;
        set.s2[lane] = voices[k]->svf2;
        set.damping[lane] = blocks[k].damping;
        set.driveGain[lane] = blocks[k].driveGain;
    }
    const int32_t type = blocks[0].patch->ftype;
    const float rate = blocks[0].rate;
    const FloatLanes fcMax = splat(blocks[0].fcMax);

    FmVoiceLanes fm(voices, blocks, count);
    const bool fmActive = fm.active();
    // Every sample's tick overwrites the FM slots' fields; the others stay unused.
    std::array<FmSamples, 16> fmSamples {};
    // Every sample overwrites the voices' lanes; lanes without a voice keep their zeros.
    FilterInputs inputs;
    std::array<FloatLanes, maxSets> lastCutoff {};
    std::array<FloatLanes, maxSets> coefs {};
    for (int32_t i = 0; i < length; ++i)
    {
        if (fmActive)
            fm.tick(fmSamples);
        gatherFilterInputs(voices, blocks, count, i, fmSamples, inputs);
        const auto& x = inputs.x;
        const auto& cutoff = inputs.cutoff;
        std::array<FloatLanes, maxSets> y {};
        for (int g = 0; g < sets; ++g)
        {
            const auto set = static_cast<std::size_t>(g);
            // A cutoff that holds from one sample to the next keeps its tangent.
            if (i == 0 || ! sameBits(cutoff[set], lastCutoff[set]))
            {
                const FloatLanes fc = lowerTo(fastExp2Lanes(cutoff[set]), fcMax);
                coefs[set] = StateVariableLanes::coef(fc, rate, std::min(laneCount, count - g * laneCount));
                lastCutoff[set] = cutoff[set];
            }
            y[set] = filters[set].tick(type, x[set], coefs[set]);
        }
        mixFilterOutputs(voices, blocks, count, i, y, inputs.amp, mixL[i], mixR[i]);
    }
    fm.store(voices);

    for (int k = 0; k < count; ++k)
    {
        const StateVariableLanes& set = filters[static_cast<std::size_t>(k / laneCount)];
        voices[k]->svf1 = set.s1[k % laneCount];
        voices[k]->svf2 = set.s2[k % laneCount];
    }
}

// The voices in `sets` sets of lanes. A number of sets known when compiling lets the filters'
// memories stay in registers from one sample to the next, which shortens every sample's chain
// when only a few voices sound.
template <int sets>
void renderVoiceSets(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL,
                     float* mixR) noexcept
{
    if (blocks[0].ladderType)
        renderLadderVoices<sets>(voices, blocks, count, length, mixL, mixR);
    else
        renderStateVariableVoices<sets>(voices, blocks, count, length, mixL, mixR);
}

namespace cloned
{

// Compiled twice, for processors with AVX2 and for the others, the one to run chosen when the
// program loads: the double-precision lanes of the FM sines and the filters' tangent then take
// one instruction where they took two. AVX2 brings no fused multiply-add, so both forms compute
// exactly the same samples. Flattened, so that the voice loops it calls are compiled for each
// (clang accepts no other attribute beside target_clones: its builds, the fuzz tools, go without).
#if defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#else
__attribute__((target_clones("avx2", "default"), flatten))
#endif
void
renderVoices(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL, float* mixR) noexcept
{
    count = std::min(count, 16);
    if (count <= 0)
        return;
    for (int k = 0; k < count; ++k)
        voices[k]->settleOsc2(blocks[k], length);
    switch ((count + laneCount - 1) / laneCount)
    {
    case 1: renderVoiceSets<1>(voices, blocks, count, length, mixL, mixR); break;
    case 2: renderVoiceSets<2>(voices, blocks, count, length, mixL, mixR); break;
    case 3: renderVoiceSets<3>(voices, blocks, count, length, mixL, mixR); break;
    default: renderVoiceSets<4>(voices, blocks, count, length, mixL, mixR); break;
    }
}

} // namespace cloned
} // namespace

// The clones stay inside this library: the symbol that picks a clone is exported whatever the
// visibility, and a host that opens one bundle for all to share would send another bundle's
// voices through that bundle's code (built from another version, perhaps) and tables.
void renderVoices(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL,
                  float* mixR) noexcept
{
    cloned::renderVoices(voices, blocks, count, length, mixL, mixR);
}

} // namespace kyv
