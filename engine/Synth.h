#pragma once

#include "engine/Decimator.h"
#include "engine/Effects/EffectChain.h"
#include "engine/NoteLimits.h"
#include "engine/Patch.h"
#include "engine/Voice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kyv
{

// One complete synthesis engine: 16 voices rendered at twice the output rate, decimated, DC
// blocked and passed through the effect chain. Audio thread only (construction aside); render
// and the note operations never run at the same time.
class Synth
{
public:
    // One remembered chord note of a poly-glide group.
    struct PgNote
    {
        int32_t voice = 0;
        uint32_t order = 0;
        int32_t note = 0;
        float pitch = 0.f;
    };

    static constexpr int voiceCount = 16;
    static constexpr int maxBlock = 16;    // output samples per block

    // The output rates a host can really run. Any other rate (0, not a number, 0.1 Hz, 10 MHz)
    // would size the effect buffers to nothing or to gigabytes, so the engine refuses it.
    static constexpr float minSampleRate = 8000.f;
    static constexpr float maxSampleRate = 768000.f;
    static bool isUsableSampleRate(double rate) noexcept { return rate >= minSampleRate && rate <= maxSampleRate; }

    // Builds the engine for an output sample rate; a rate that is not usable counts as 44100.
    // The second argument is not used. Allocates; call on the preparation path.
    explicit Synth(float sampleRate, int unused = 0);

    // Renders n output samples into left[0..n-1] and right[0..n-1], overwriting them. Allocates
    // nothing of its own; n <= 0 writes nothing.
    void render(float* left, float* right, int n) noexcept;

    // Note operations, between render calls. vel is 0..1. The note lists are reserved for
    // noteLimits::engineNotes entries and never grow: a note-on while that many keys are held is
    // ignored, and voice starts past that many in one poly-glide group join no group.
    void noteOn(int key, float vel) noexcept;
    void noteOff(int key) noexcept;
    void releaseAll() noexcept;

    // Gives the voices of the current poly-glide group their start pitches (last step of a
    // grouped note-on).
    void assignGlideSources() noexcept;

    Patch patch;

    // Controller block, written as one record before every rendered stretch.
    float modWheel = 0.f;    // 0..1
    float aftertouch = 0.f;  // 0..1
    float pitchBend = 0.f;   // -1..1
    double ppq = 0.0;        // beat position at the start of the next render call
    float beatsPerSec = 2.f; // tempo (2 is 120 BPM)

    // While nothing sounds and the effects hold only +0, blocks move the clocks without the
    // arithmetic, which changes no output bit. False computes every block in full: the reference
    // that checks this.
    bool skipSilence = true;

    // Modulation sums 0..17 of the newest held voice, then its LFO 1 and LFO 2 values.
    std::array<float, 20> display {};

    float oversampledRate;
    float sampleRate;
    float vibPhase = 0.f;
    float dcCoef;
    uint32_t noteCounter = 0;
    uint32_t renderCount = 0;
    std::vector<Voice> voices;
    std::vector<int> held;                 // held keys in press order; a key pressed twice is listed twice
    std::array<int32_t, voiceCount> copyIndex {}; // unison copy of each voice
    int64_t sampleCount = 0;
    int64_t groupStart = 0;
    int64_t lastRelease = 0;
    bool groupOpen = false;
    std::vector<int> groupVoices;
    std::vector<float> srcPitches;
    std::vector<int> srcNotes;
    std::vector<PgNote> pgNotes;
    EffectChain fx;
    Decimator decimatorL;
    Decimator decimatorR;
    std::array<float, 4> dc {};            // previous output L, input L, output R, input R
    std::array<float, 2 * maxBlock> mixL {};
    std::array<float, 2 * maxBlock> mixR {};

private:
    int unisonCount() const noexcept;
    int chooseVoice() const noexcept;
    bool isHeld(int key) const noexcept;
    void renderBlock(float* left, float* right, int m, int anyHeld) noexcept;
    void renderSilence(float* left, float* right, int n, int anyHeld) noexcept;
    // The shared vibrato LFO's phase after a block of m samples.
    void advanceVibrato(int m) noexcept;
    // The beat position of sample j of the coming block.
    double beatAt(int j) const noexcept;
    // True when no voice sounds and the decimators' histories and the DC blocker's memories hold
    // +0 only, so that a block sends +0 into the effects (and skipping is on).
    bool nothingSounds() const noexcept;
    // The output sample count and the beat position after a block of m samples.
    void advanceClock(int m) noexcept;
    void updateDisplay() noexcept;

    // The sounding voices' block settings, written before they are read in every block; kept
    // here so that a block does not clear 16 of them first.
    std::array<VoiceBlock, voiceCount> voiceBlocks {};
    // Scratch for the glide assignment, reserved with the note lists.
    std::vector<int> freshScratch;
    std::vector<int> rankScratch;
    // Last finite beat position and tempo: a bad controller value must not poison the LFOs or effects.
    double lastGoodPpq = 0.0;
    float lastGoodBeatsPerSec = 2.f;
};

} // namespace kyv
