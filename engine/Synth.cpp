/*
 * Turns key events and a patch into stereo audio. Note operations start and release voices between
 * render calls; render cuts its request into short blocks and sends each through the voices, the
 * decimators, the DC blocker and the effects. Every start stamps its voice with the running note
 * number as its order, which later picks out the copies of one note, the oldest voice and the
 * newest held one. sampleCount moves with rendering and is the clock that poly-glide measures its
 * times by. While nothing sounds, the clocks still move but the signal arithmetic is skipped.
 */
#include "engine/Synth.h"

#include "engine/Envelope.h"
#include "engine/FloatLanes.h"
#include "engine/Silence.h"
#include "engine/MathConstants.h"
#include "engine/Xorshift32.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kyv
{

namespace
{

constexpr float fallbackSampleRate = 44100.f;
// Held keys and poly-glide group members: as many as the engine pair ever has unmatched notes.
constexpr auto noteListReserve = static_cast<std::size_t>(noteLimits::engineNotes);

float validSampleRate(float rate) noexcept
{
    // A rate that is not a number fails both comparisons, so it too becomes the fallback.
    return Synth::isUsableSampleRate(rate) ? rate : fallbackSampleRate;
}

bool sounds(const Voice& v) noexcept
{
    // The amplitude envelope alone decides: a released voice still sounds until its release stage
    // reaches idle.
    return v.aenvStage != envstage::idle;
}

// A voice whose key is still down: sounding and not released.
bool heldDown(const Voice& v) noexcept
{
    return sounds(v) && ! v.released;
}

} // namespace

Synth::Synth(float rate, int)
    : oversampledRate(validSampleRate(rate) + validSampleRate(rate)),
      sampleRate(validSampleRate(rate)),
      dcCoef(std::exp(-50.2654839f / validSampleRate(rate))), // an 8 Hz corner
      fx(validSampleRate(rate))
{
    voices.reserve(voiceCount);
    for (int k = 0; k < voiceCount; ++k)
        voices.emplace_back();

    // Every engine seeds its voices alike, whatever its sample rate.
    for (uint32_t k = 0; k < static_cast<uint32_t>(voiceCount); ++k)
    {
        // The seed arithmetic is unsigned and wraps. The starting phases are drawn from the same
        // state that the voice then keeps as its own generator, so the order of these draws is
        // part of what makes two engines sound alike.
        Voice& v = voices[k];
        uint32_t state = 145972073u + 906844735u * k;
        for (float& phase : v.ssPhase)
            phase = xorshift32Unit(state);
        v.lfo1Phase = xorshift32Unit(state);
        v.rng = state;
    }

    // Reserved here because the note operations run on the audio thread: clear keeps the capacity,
    // and the size checks in noteOn keep the lists within it.
    held.reserve(noteListReserve);
    groupVoices.reserve(noteListReserve);
    srcPitches.reserve(noteListReserve);
    srcNotes.reserve(noteListReserve);
    pgNotes.reserve(noteListReserve);
    freshScratch.reserve(noteListReserve);
    rankScratch.reserve(noteListReserve);
}

// ---- render ---------------------------------------------------------------------------------------

void Synth::render(float* left, float* right, int n) noexcept
{
    // A broken tempo or beat position from outside keeps the last good one.
    if (! std::isfinite(ppq))
        ppq = lastGoodPpq;
    if (! std::isfinite(beatsPerSec))
        beatsPerSec = lastGoodBeatsPerSec;

    // Taken once for the whole call, since note operations happen between calls.
    const int anyHeld = std::any_of(voices.begin(), voices.end(), heldDown) ? 1 : 0;

    if (n > 0 && nothingSounds() && fx.silent(patch, anyHeld))
        renderSilence(left, right, n, anyHeld);
    else
        for (int done = 0; done < n;)
        {
            // A call for 40 samples becomes blocks of 16, 16 and 8.
            const int m = std::min(maxBlock, n - done);
            renderBlock(left + done, right + done, m, anyHeld);
            done += m;
        }

    lastGoodPpq = ppq;
    lastGoodBeatsPerSec = beatsPerSec;
    ++renderCount;
    fx.afterRender(renderCount);
    updateDisplay();
}

// No voice sounds and nothing is left in the decimators, the DC blocker or the effects: every
// block would send +0 through the effects and leave them as they are. Only the clocks move, block
// by block as rendering moves them.
void Synth::renderSilence(float* left, float* right, int n, int anyHeld) noexcept
{
    // Stays not-a-number if no sample of the stretch has a finite beat position.
    double lastBeat = std::numeric_limits<double>::quiet_NaN();
    for (int done = 0; done < n;)
    {
        const int m = std::min(maxBlock, n - done);
        advanceVibrato(m);
        // The effects keep the last finite beat position they are given.
        for (int j = m - 1; j >= 0; --j)
            if (const double beat = beatAt(j); std::isfinite(beat))
            {
                lastBeat = beat;
                break;
            }
        // Must follow the search above, because beatAt counts from the beat position at the start
        // of the block.
        advanceClock(m);
        done += m;
    }
    const float out = fx.skipSilent(n, patch, lastBeat, static_cast<double>(beatsPerSec), anyHeld);
    fillLanes(left, n, out);
    fillLanes(right, n, out);
}

void Synth::advanceVibrato(int m) noexcept
{
    // 2m oversampled samples last as long as m output samples. At 48000 Hz a block of 16 is 32 /
    // 96000 s, so a rate of 6 moves the phase by 0.002 of a cycle. Subtracting the floor keeps the
    // fraction.
    vibPhase += static_cast<float>(2 * m) / oversampledRate * patch.vibrate;
    vibPhase -= std::floor(vibPhase);
}

double Synth::beatAt(int j) const noexcept
{
    // Worked out from the block start for each sample, so rounding does not build up within a
    // block. At 2 beats per second and 48000 Hz, sample 24 lies 0.001 beat in.
    return ppq + static_cast<double>(beatsPerSec) * j / static_cast<double>(sampleRate);
}

void Synth::renderBlock(float* left, float* right, int m, int anyHeld) noexcept
{
    // The mix buffers hold 2 * maxBlock samples, so m must not exceed maxBlock.
    const int32_t length = 2 * m;
    advanceVibrato(m);

    // render tests for silence once, before its first block. This test catches a tail that dies
    // away partway through a call, so the remaining blocks can be skipped too.
    if (nothingSounds())
    {
        // No voice, nothing left in the decimator or the DC blocker: the effects take +0 alone.
        const double lastBeat = beatAt(m - 1);
        if (std::isfinite(lastBeat) && fx.silent(patch, anyHeld))
        {
            const float out = fx.skipSilent(m, patch, lastBeat, static_cast<double>(beatsPerSec), anyHeld);
            fillLanes(left, m, out);
            fillLanes(right, m, out);
            advanceClock(m);
            return;
        }
    }

    // The voices add into the mix, so it has to start from zero in every block.
    std::fill_n(mixL.begin(), length, 0.f);
    std::fill_n(mixR.begin(), length, 0.f);
    const float vibrato = std::sin(twoPi * vibPhase);

    // Each sounding voice takes its control step, then all of them run through the block together.
    // Worked out only when a voice sounds: a tail through the decimator alone needs none of it.
    const bool anyVoice = std::any_of(voices.begin(), voices.end(), sounds);
    const VoiceBlockShared shared = anyVoice ? VoiceBlockShared::of(patch, oversampledRate, length) : VoiceBlockShared {};
    std::array<Voice*, voiceCount> active {};
    int count = 0;
    for (std::size_t i = 0; i < voices.size() && count < voiceCount; ++i)
    {
        Voice& v = voices[i];
        if (! sounds(v))
            continue;
        // A mono note starts voices 0 up to the unison count, so there the voice's index is its
        // copy number. Poly notes take whichever voices chooseVoice finds and record the number in
        // copyIndex.
        const VoiceBlockInput in { patch,     shared,          oversampledRate, length,
                                   vibrato,   modWheel,        aftertouch,
                                   pitchBend, ppq,             patch.mono ? static_cast<int32_t>(i) : copyIndex[i] };
        const VoiceControl control = v.controlStep(in);
        // Packed without gaps, so that entry k here and entry k of active belong to the same
        // voice; renderVoices relies on that pairing.
        voiceBlocks[static_cast<std::size_t>(count)] = v.prepareBlock(in, control);
        active[static_cast<std::size_t>(count)] = &v;
        ++count;
    }
    renderVoices(active.data(), voiceBlocks.data(), count, length, mixL.data(), mixR.data());

    std::array<float, maxBlock> decimatedL {};
    std::array<float, maxBlock> decimatedR {};
    decimatorL.process(mixL.data(), static_cast<std::size_t>(m), decimatedL.data());
    decimatorR.process(mixR.data(), static_cast<std::size_t>(m), decimatedR.data());

    for (int j = 0; j < m; ++j)
    {
        const float xL = decimatedL[static_cast<std::size_t>(j)];
        const float xR = decimatedR[static_cast<std::size_t>(j)];
        // A constant input cancels out of the difference, leaving an output that shrinks by dcCoef
        // per sample. At 44100 Hz the factor is about 0.99886, so a step from 0 to 1 gives
        // 0.99886, then 0.99772, and so on towards 0.
        const float yL = dcCoef * ((dc[0] + xL) - dc[1]);
        dc[1] = xL;
        dc[0] = yL;
        const float yR = dcCoef * ((dc[2] + xR) - dc[3]);
        dc[3] = xR;
        dc[2] = yR;

        // The effects work on copies, so the blocker's memories keep its own output and not the
        // processed sound.
        float outL = yL;
        float outR = yR;
        // A silenced non-finite pair must not stay in the DC blocker's memories, or the engine
        // would stay silent for good.
        if (fx.process(outL, outR, patch, beatAt(j), static_cast<double>(beatsPerSec), anyHeld))
            dc.fill(0.f);
        left[j] = outL;
        right[j] = outR;
    }
    advanceClock(m);
}

bool Synth::nothingSounds() const noexcept
{
    // The zero test compares bits, so even a -0 in the blocker's memories makes the block run in
    // full.
    return skipSilence && std::none_of(voices.begin(), voices.end(), sounds) && decimatorL.silent()
        && decimatorR.silent() && std::all_of(dc.begin(), dc.end(), isPositiveZero);
}

void Synth::advanceClock(int m) noexcept
{
    sampleCount += m;
    const double advanced = ppq + static_cast<double>(beatsPerSec) * m / static_cast<double>(sampleRate);
    // A sum that overflows is dropped and the beat position stands still, so ppq stays finite for
    // the next block.
    if (std::isfinite(advanced))
        ppq = advanced;
}

void Synth::updateDisplay() noexcept
{
    const Voice* newest = nullptr;
    for (const Voice& v : voices)
        if (heldDown(v) && (newest == nullptr || v.order > newest->order))
            newest = &v;

    if (newest == nullptr)
    {
        // Just the modulation sums are cleared; the two LFO entries keep their last values.
        std::fill_n(display.begin(), moddst::count, 0.f);
        return;
    }
    std::copy(newest->modSums.begin(), newest->modSums.end(), display.begin());
    display[moddst::count] = newest->lfo1Value;
    display[moddst::count + 1] = newest->lfo2Value;
}

// ---- notes ------------------------------------------------------------------------------------------

int Synth::unisonCount() const noexcept
{
    // A unison of 0 still gives one voice, and 32 gives as many as there are voices.
    return std::max(1, std::min(static_cast<int>(patch.unison), static_cast<int>(voices.size())));
}

bool Synth::isHeld(int key) const noexcept
{
    return std::find(held.begin(), held.end(), key) != held.end();
}

// An idle voice first; else the quietest released voice; else the oldest. Lower indices win ties.
int Synth::chooseVoice() const noexcept
{
    const int count = static_cast<int>(voices.size());
    for (int i = 0; i < count; ++i)
        if (! sounds(voices[static_cast<std::size_t>(i)]))
            return i;

    int quietest = -1;
    for (int i = 0; i < count; ++i)
    {
        const Voice& v = voices[static_cast<std::size_t>(i)];
        if (v.released && (quietest < 0 || v.aenvLevel < voices[static_cast<std::size_t>(quietest)].aenvLevel))
            quietest = i;
    }
    if (quietest >= 0)
        return quietest;

    // Reached when every voice sounds with its key down. Copies of one note share an order, so the
    // one with the lowest index is taken first.
    int oldest = 0;
    for (int i = 1; i < count; ++i)
        if (voices[static_cast<std::size_t>(i)].order < voices[static_cast<std::size_t>(oldest)].order)
            oldest = i;
    return oldest;
}

void Synth::noteOn(int key, float vel) noexcept
{
    if (held.size() >= noteListReserve)
        return;
    held.push_back(key);
    // Counted once per key press, so all unison copies carry the same order. noteOff and
    // assignGlideSources find the copies by it.
    ++noteCounter;
    const int copies = unisonCount();

    if (patch.mono)
    {
        // Legato: a voice that sounds while another key is held is not retriggered.
        for (int i = 0; i < copies; ++i)
        {
            Voice& v = voices[static_cast<std::size_t>(i)];
            // The new key is already in the list, so a size of 2 means that one other press is
            // held.
            const bool retrigger = ! (patch.legato && held.size() >= 2 && sounds(v));
            v.start(key, vel, patch, retrigger, noteCounter);
        }
        return;
    }

    bool grouped = false;
    if (patch.pglide && patch.glide > 0.f)
    {
        // The window runs from the group's first note, not its latest: at 48000 Hz, notes within
        // about 2160 samples of the first form one chord.
        const auto window = static_cast<uint64_t>(static_cast<double>(sampleRate) * 0.045);
        if (groupOpen && static_cast<uint64_t>(sampleCount - groupStart) <= window)
        {
            // The sources gathered when the group opened stay as they are, so every note of the
            // chord is mapped onto the same earlier notes.
            grouped = true;
        }
        else
        {
            groupOpen = true;
            groupStart = sampleCount;
            groupVoices.clear();
            srcPitches.clear();
            srcNotes.clear();

            const auto memory = static_cast<uint64_t>(static_cast<double>(sampleRate) * 2.0);
            const bool anyHeldVoice = std::any_of(voices.begin(), voices.end(), heldDown);
            // Earlier notes serve as sources while a voice is held, or for two seconds after the
            // last key went up.
            if (anyHeldVoice || static_cast<uint64_t>(sampleCount - lastRelease) < memory)
            {
                for (const PgNote& pg : pgNotes)
                {
                    const Voice& source = voices[static_cast<std::size_t>(pg.voice)];
                    // A different order means the voice has since been given to another note. The
                    // remembered target pitch then stands in for the voice's current pitch, which
                    // may be partway through a glide.
                    const bool stillPlaying = source.order == pg.order && sounds(source);
                    srcPitches.push_back(stillPlaying ? source.pitch : pg.pitch);
                    srcNotes.push_back(pg.note);
                }
            }
            else
            {
                pgNotes.clear();
            }
            grouped = true;
        }
    }

    for (int c = 0; c < copies; ++c)
    {
        // start puts the voice into its attack with the newest order, so the search for the next
        // copy settles on a different voice.
        const int index = chooseVoice();
        voices[static_cast<std::size_t>(index)].start(key, vel, patch, true, noteCounter);
        copyIndex[static_cast<std::size_t>(index)] = c;
        if (grouped && groupVoices.size() < noteListReserve)
            groupVoices.push_back(index);
    }

    if (grouped)
        assignGlideSources();
}

void Synth::assignGlideSources() noexcept
{
    std::vector<int>& fresh = freshScratch;
    fresh.clear();
    // Copy 0 stands for its whole note. The other copies get their pitch through the shared order
    // at the end.
    for (int index : groupVoices)
        if (copyIndex[static_cast<std::size_t>(index)] == 0)
            fresh.push_back(index);
    std::sort(fresh.begin(), fresh.end(), [this](int a, int b) {
        return voices[static_cast<std::size_t>(a)].note < voices[static_cast<std::size_t>(b)].note;
    });

    // Remembered before the early return below, so that a first chord without sources can still be
    // the source of the next one. The old entries are already copied into the source lists.
    pgNotes.clear();
    for (int index : fresh)
    {
        const Voice& v = voices[static_cast<std::size_t>(index)];
        pgNotes.push_back({ index, v.order, v.note, v.targetPitch });
    }

    const std::size_t sourceCount = srcPitches.size();
    const std::size_t freshCount = fresh.size();
    if (sourceCount == 0 || freshCount == 0)
        return;

    // Sorts indices rather than the pitches themselves, so that srcPitches and srcNotes stay
    // matched.
    std::vector<int>& rank = rankScratch;
    rank.clear();
    for (std::size_t s = 0; s < sourceCount; ++s)
        rank.push_back(static_cast<int>(s));
    std::sort(rank.begin(), rank.end(), [this](int a, int b) {
        return srcPitches[static_cast<std::size_t>(a)] < srcPitches[static_cast<std::size_t>(b)];
    });

    for (std::size_t j = 0; j < freshCount; ++j)
    {
        const Voice& v = voices[static_cast<std::size_t>(fresh[j])];
        const float target = v.targetPitch;
        float chosen = target;
        if (freshCount == 1)
        {
            // A single new note glides from the nearest source, but never from a key still held
            // (that key keeps its own voice) unless it is the same note.
            float distance = 1e9f;
            for (int s : rank)
            {
                const int sourceNote = srcNotes[static_cast<std::size_t>(s)];
                if (sourceNote != v.note && isHeld(sourceNote))
                    continue;
                const float d = std::abs(srcPitches[static_cast<std::size_t>(s)] - target);
                // The strict comparison lets the lower source win a tie. With released sources at
                // 60 and 67, a new 64 starts from 67, 3 semitones away against 4. If every source
                // is skipped, the note starts on its own pitch.
                if (d < distance)
                {
                    distance = d;
                    chosen = srcPitches[static_cast<std::size_t>(s)];
                }
            }
        }
        else
        {
            // A chord maps onto the sources by rank.
            const auto k = std::lround(static_cast<double>(j) * static_cast<double>(sourceCount - 1)
                                       / static_cast<double>(freshCount - 1));
            // Two new notes over three sources take ranks 0 and 2. Three over two take 0, 1 and 1,
            // since 0.5 rounds up. At least two new notes get here, so the divisor is not 0.
            chosen = srcPitches[static_cast<std::size_t>(rank[static_cast<std::size_t>(k)])];
        }
        // A leap of more than 24 semitones is not glided; exactly 24 still is.
        if (std::abs(chosen - target) > 24.f)
            chosen = target;

        for (int index : groupVoices)
        {
            Voice& copy = voices[static_cast<std::size_t>(index)];
            if (copy.order == v.order)
                copy.pitch = chosen;
        }
    }
}

void Synth::noteOff(int key) noexcept
{
    // Removes the earliest press of the key. A key that is not listed, such as one noteOn ignored
    // or releaseAll cleared, changes nothing.
    const auto entry = std::find(held.begin(), held.end(), key);
    if (entry == held.end())
        return;
    held.erase(entry);

    const int copies = unisonCount();
    if (held.empty())
    {
        lastRelease = sampleCount;
    }
    else if (patch.mono)
    {
        // Back to the last key still held, without a retrigger.
        const int last = held.back();
        for (int i = 0; i < copies; ++i)
        {
            Voice& v = voices[static_cast<std::size_t>(i)];
            // Passing false keeps the envelopes of a sounding voice running, but start treats an
            // idle voice as new regardless. Each voice keeps the velocity it had.
            v.start(last, v.velocity, patch, false, noteCounter);
        }
    }
    else
    {
        // Only the oldest note-on of this key: a key pressed twice keeps its newer press sounding.
        bool found = false;
        uint32_t oldest = 0;
        for (const Voice& v : voices)
            if (v.note == key && heldDown(v) && (! found || v.order < oldest))
            {
                found = true;
                oldest = v.order;
            }
        // Every copy of that press has the same order, so the whole unison stack is released
        // together.
        if (found)
            for (Voice& v : voices)
                if (v.note == key && ! v.released && v.order == oldest)
                    v.release();
    }

    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        Voice& v = voices[i];
        if (! heldDown(v))
            continue;
        // Lets go of voices that no held key accounts for. With no key left that is all of them;
        // the branch above merely noted the time. In mono it is those past the unison count, as
        // after unison was lowered. In poly it is those whose note is no longer held.
        const bool orphan = held.empty() || (patch.mono ? static_cast<int>(i) >= copies : ! isHeld(v.note));
        if (orphan)
            v.release();
    }
}

void Synth::releaseAll() noexcept
{
    held.clear();
    for (Voice& v : voices)
        v.release();
    // The next note then opens a new group, and with pgNotes empty it has no earlier notes to
    // glide from.
    groupOpen = false;
    pgNotes.clear();
}

} // namespace kyv
