#pragma once

#include "engine/BlepTable.h"
#include "engine/LadderFilter.h"
#include "engine/ModMatrix.h"
#include "engine/Osc.h"
#include "engine/Patch.h"
#include "engine/SuperSaw.h"
#include "engine/WtOsc.h"

#include <array>
#include <cstdint>

namespace kyv
{

// What every voice's block takes from the patch, the rate and the block length alone: worked out
// once a block for all the voices.
struct VoiceBlockShared
{
    float dt = 0.f; // seconds in the block
    float fenvAttack = 0.f, fenvDecay = 0.f, fenvRelease = 0.f; // envelope step coefficients
    float aenvAttack = 0.f, aenvDecay = 0.f, aenvRelease = 0.f;
    float glideSmoothing = 0.f;  // one-pole factors over the block: glide (0 while it is off),
    float driftSmoothing = 0.f;  // analog drift,
    float cutoffSmoothing = 0.f; // base cutoff
    float baseCutoff = 0.f;      // the cutoff knob in octaves (log2 Hz, at least 20 Hz)
    float hpCoef = 0.f;          // the high-pass coefficient, 0 while it is off

    //   rate    oversampled rate of the voice loop, Hz
    //   length  oversampled samples in the block
    static VoiceBlockShared of(const Patch& patch, float rate, int32_t length) noexcept;
};

// What the engine hands a sounding voice for one block.
struct VoiceBlockInput
{
    const Patch& patch;
    const VoiceBlockShared& shared;
    float rate;        // oversampled rate of the voice loop, Hz
    int32_t length;    // oversampled samples in the block, 2 .. 32
    float vibrato;     // the engine's shared vibrato value for the block, -1 .. 1
    float modWheel;    // controller block
    float aftertouch;
    float pitchBend;
    double ppq;        // beat position at the start of the block
    int32_t copyIndex; // unison copy (the voice index in mono)
};

// The block's control values, computed once per block and consumed by the per-sample path.
struct VoiceControl
{
    float pitch = 0.f;          // block pitch P, semitones on the MIDI note scale
    float spread = 0.f;         // unison spread s, -0.5 .. 0.5
    float pulseWidth = 0.f;     // width offset of both analog oscillators
    float velocityFactor = 1.f; // amplifier scaling by velocity
    float fenvDepth = 0.f;      // octaves of cutoff at full filter envelope
    float cutoffStart = 0.f;    // cutoff ramp in octaves: sample i uses start + i * step
    float cutoffStep = 0.f;
    float volumeStart = 1.f;    // volume ramp
    float volumeStep = 0.f;
};

// The signal path's settings for one block: everything that depends only on the patch and the
// block's control values, computed once per block.
struct VoiceBlock
{
    const Patch* patch = nullptr;
    float rate = 0.f;
    VoiceControl control;
    float inc1 = 0.f, inc2 = 0.f, subInc = 0.f;   // cycles per oversampled sample
    OscWave wave1 {}, wave2 {}, subWave {}; // the analog oscillators' shapes
    float fmIndex1 = 0.f, fmIndex2 = 0.f;
    WtFrames wtFrames1 {}, wtFrames2 {}; // taken only for an oscillator in wavetable mode
    SuperSaw::Saws superSaw {};          // taken only for oscillator 1 as a supersaw
    float noiseLevel = 0.f;
    // The mixer's fixed factors: oscillator 2 plain and ring-modulated, noise, filter feedback.
    float plainLevel2 = 0.f, ringLevel2 = 0.f, noiseGain = 0.f, feedbackGain = 0.f;
    int32_t mode1 = 0, mode2 = 0;
    float resonance = 0.f;
    float driveGain = 1.f, sqrtDrive = 1.f;
    bool highPassOn = false;
    float hpCoef = 0.f;
    float fcMax = 0.f;
    float damping = 2.f;
    bool ladderType = true;
    LadderVoicing voicing {};
    float gainL = 0.f, gainR = 0.f;
    // Nothing reads the analog oscillator 2 in this block (level 0, no cross modulation, no
    // sync): it lies dormant, see Voice::DormantBlock.
    bool osc2Dormant = false;
};

// What a voice's FM oscillators give for one sample. They run four voices at a time ahead of the
// rest of the voice's sample; fields of a slot that is not FM stay unused.
struct FmSamples
{
    float o1 = 0.f;
    float o2 = 0.f;
    bool wrapped1 = false; // oscillator 1's carrier wrapped in this sample (for hard sync)
    float frac1 = 0.f;     // the time since that wrap, as a fraction of a sample
};

// One of the engine's 16 voices: oscillators, filters, envelopes and modulation state. A plain
// record touched only by the audio thread; it sounds while aenvStage is not 0.
struct Voice
{
    int32_t note = -1;
    float velocity = 1.f;
    float age = 0.f;          // seconds since the last (re)trigger
    bool released = false;
    uint32_t order = 0;       // the engine's note counter when the voice started
    float pitch = 60.f;       // current pitch, glides toward targetPitch
    float targetPitch = 60.f;

    Osc osc1;
    Osc osc2;
    Osc subOsc;

    std::array<float, 7> ssPhase {};
    BlepRing ssNaive {};
    BlepRing ssCorr {};
    uint32_t ssIndex = 0;     // used modulo 64, wraps freely

    float fm1Phase = 0.f, fm1ModPhase = 0.f, fm1Fb1 = 0.f, fm1Fb2 = 0.f;
    float fm2Phase = 0.f, fm2ModPhase = 0.f, fm2Fb1 = 0.f, fm2Fb2 = 0.f;

    WtOsc wt1;
    WtOsc wt2;

    // A block through which the analog oscillator 2 lay dormant: only its phase and write
    // counter moved, its rings stood still. A jump's correction is output within 31 samples of
    // the jump, so ticking the last dormant block (at least 31 samples) again in full from its
    // start, with the corrections emptied, leaves the oscillator exactly as if it had run all
    // along; that is done before the oscillator is heard again.
    struct DormantBlock
    {
        bool held = false;
        float phase = 0.f;
        uint32_t index = 0;
        float inc = 0.f;
        OscWave wave {};
        int32_t length = 0;
    };
    static constexpr int32_t minDormantLength = 31;
    DormantBlock dormantOsc2;

    std::array<float, 4> ladder {};
    std::array<float, 4> ladderSat {};
    float svf1 = 0.f, svf2 = 0.f;
    float hpOut = 0.f, hpIn = 0.f;

    int32_t fenvStage = 0;    // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    float fenvLevel = 0.f, fenvAttack = 0.f, fenvDecay = 0.f, fenvRelease = 0.f, fenvSustain = 0.f;
    bool fenvLoop = false;
    int32_t aenvStage = 0;
    float aenvLevel = 0.f, aenvAttack = 0.f, aenvDecay = 0.f, aenvRelease = 0.f, aenvSustain = 0.f;

    float pwmPhase = 0.f;
    float lfo1Phase = 0.f;
    float lfo1Held = 0.f;
    uint32_t lfo1Rng = 2463534242u;
    float lfo2Phase = 0.f;
    float lfo2Held = 0.f;
    uint32_t lfo2Rng = 2463534242u;

    float drift = 0.f, driftTarget = 0.f, driftTimer = 0.f;
    float lastOut = 0.f;      // last filter output: the mixer's feedback source
    float cutoffOct = -1.f;   // smoothed base cutoff in octaves; negative: not yet set
    float lastOsc2 = 0.f;     // last oscillator-2 sample: the cross-modulation source
    float noteRandom = 0.f;
    float prevCutMod = 0.f;
    float prevVolume = 1.f;
    float lfo1Value = 0.f, lfo2Value = 0.f;
    bool firstBlock = true;
    std::array<float, moddst::count> modSums {};
    uint32_t rng = 0;

    // (Re)starts the voice on a note. retrigger restarts the envelopes of a sounding voice.
    void start(int noteNumber, float vel, const Patch& patch, bool retrigger, unsigned startOrder) noexcept;

    // Moves both envelopes into their release.
    void release() noexcept;

    // One block of a sounding voice: the control step, then the per-sample path, adding the
    // voice's panned samples into mixL and mixR[0 .. in.length - 1].
    void renderBlock(const VoiceBlockInput& in, float* mixL, float* mixR) noexcept;

    // The block's modulation: LFOs, matrix, wheel, glide, drift, pitch, envelope coefficients and
    // the cutoff and volume ramps.
    VoiceControl controlStep(const VoiceBlockInput& in) noexcept;

    // The per-sample signal path: oscillators, mixer, high-pass, envelopes, filter, amplifier, pan.
    void renderSignal(const VoiceBlockInput& in, const VoiceControl& control, float* mixL, float* mixR) noexcept;

    // The block settings of the signal path, from the control step's values.
    VoiceBlock prepareBlock(const VoiceBlockInput& in, const VoiceControl& control) const noexcept;

    // Before the block's samples: lets oscillator 2 lie dormant through a block that does not
    // read it, or wakes it for one that does.
    void settleOsc2(const VoiceBlock& block, int32_t length) noexcept;

    // Oscillator 1's increment for the coming sample: the block's, cross-modulated by the last
    // oscillator-2 sample.
    float osc1Increment(const VoiceBlock& block) const noexcept
    {
        return block.inc1 * (1.f + block.patch->xmod * lastOsc2 * 0.5f);
    }

    // Sample i of the block up to the filter: oscillators (taking the FM oscillators' samples
    // from fm), mixer, high-pass and both envelope steps. Returns the filter input; cutoff
    // receives the cutoff in octaves (log2 Hz, clamped to [-60, 60]), amp the amplitude envelope.
    // Inline in Voice.cpp: only renderVoices calls it.
    float filterInput(const VoiceBlock& block, int32_t i, const FmSamples& fm, float& cutoff, float& amp) noexcept;

    // Sample i of the block after the filter output y: keeps y for the feedback path and returns
    // the amplified mono sample (before pan).
    float amplify(const VoiceBlock& block, int32_t i, float y, float amp) noexcept
    {
        lastOut = y;
        const float volume = block.control.volumeStart + static_cast<float>(i) * block.control.volumeStep;
        return volume * ((amp * y) * block.control.velocityFactor);
    }
};

// Runs up to 16 voices, whose blocks come from one patch, through one block, sample by sample,
// adding each voice's panned output in the order given. Running the voices side by side lets
// their long per-sample filter chains overlap and their FM oscillators take their sines four at
// a time; every voice computes exactly what it would alone, and each mix sample sums the voices
// in order.
void renderVoices(Voice* const* voices, const VoiceBlock* blocks, int count, int32_t length, float* mixL,
                  float* mixR) noexcept;

} // namespace kyv
