#pragma once

#include "engine/ArpPattern.h"
#include "engine/NoteLimits.h"
#include "engine/SeqStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kyv
{

// Stands between the keys and the engines: plays each key at once (expanded into a chord by
// the chord memory), or collects the keys' notes and plays them on a tempo-locked step clock
// through the step sequencer or the arpeggiator. Steps and note-offs land on their own
// sample because render cuts the span it is given at those events.
//
// Engine is the pair of engines it plays; it needs noteOn(int note, float vel),
// noteOff(int note), render(float* left, float* right, int n) (overwriting) and releaseAll().
//
// Audio thread only. The caller writes the settings, `steps` and `intervals` between render
// calls (once per block) and reads `running`; the rest is the performer's own state. Every
// list is reserved at construction for what one keyboard can play (NoteLimits.h), and never
// grows: a key pressed while noteLimits::keys keys are down is ignored, the chord memory uses its
// first noteLimits::chordNotes intervals, and notes that would take the held list past
// noteLimits::keyNotes (only latching can get there) are left out.
template <typename Engine>
class PerformerT
{
public:
    using Key = PlayedKey;

    // A note started directly (clock off), released with the oldest press of its key.
    struct Direct
    {
        int32_t key = 0;    // the key pressed
        int32_t note = 0;   // the note started
        int32_t group = 0;  // the press number
    };

    // An entry of the optional event log.
    struct LogEv
    {
        int64_t time = 0;   // the performer's sample position of the sub-span
        int32_t note = 0;
        bool on = false;    // false = note-off
        float vel = 0.f;    // 0 for a note-off
    };

    static constexpr int stepCapacity = 64;

    PerformerT(Engine& engine, float rate) : synth(&engine), sampleRate(rate)
    {
        intervals.reserve(noteLimits::chordNotes);
        directs.reserve(noteLimits::keyNotes);
        pressed.reserve(noteLimits::keys);
        held.reserve(noteLimits::keyNotes);
        keyNotes.reserve(noteLimits::chordNotes);
        arpScratch.reserve(noteLimits::keyNotes);
        // The arpeggio list holds four octaves of the held notes: all of them in played order,
        // the distinct ones twice in the up-and-down walks. A step plays at most the distinct
        // ones over four octaves (the chord pattern).
        arpList.reserve(std::max(4 * noteLimits::keyNotes, 2 * noteLimits::stepNotes));
        stepNotes.reserve(noteLimits::stepNotes);
        sounding.reserve(noteLimits::stepNotes);
        previousSounding.reserve(noteLimits::stepNotes);
    }

    PerformerT(const PerformerT&) = delete;
    PerformerT& operator=(const PerformerT&) = delete;

    // ---- settings, written by the caller once per block ---------------------------------
    bool arpOn = false;
    int32_t arpMode = 0;      // arp::Mode
    int32_t arpOct = 1;       // octaves 1..4
    float arpRate = 0.25f;    // step length in beats
    float arpGate = 0.6f;     // note length in steps; 1 or more plays legato
    float arpSwing = 0.f;     // odd steps come late by step length x swing / 3
    bool arpLatch = false;
    float arpAccent = 0.f;    // 0..1
    bool seqOn = false;       // takes precedence over the arpeggiator
    int32_t seqLen = 16;      // used clamped to 1..64
    float seqRate = 0.25f;
    float seqSwing = 0.f;
    bool seqLatch = false;
    std::array<SeqStep, stepCapacity> steps {};
    bool chordOn = false;
    std::vector<int> intervals { 0, 7, 12 };
    std::vector<LogEv>* log = nullptr;   // not owned; records every note started or stopped

    // ---- the performer's own state -------------------------------------------------------
    std::vector<Direct> directs;
    int32_t group = 0;
    bool wasOn = false;
    Engine* synth;
    float sampleRate;
    std::vector<Key> pressed;     // keys pressed while the clock plays, in press order
    std::vector<Key> held;        // the notes the clock plays: chord notes of those keys
    std::vector<int> sounding;    // notes the last step started, not yet released
    double noteOffAt = 0.0;       // beat of the pending note-off of `sounding`
    bool running = false;         // the step clock runs
    bool restart = false;         // re-align the clock at the next sub-span
    double nextStepAt = 0.0;      // beat of the next step before swing
    int64_t stepCount = 0;        // grid number of the next step; odd numbers are swung
    int64_t arpIndex = 0;         // position in the arpeggio or the sequence
    uint32_t rng = 12345;         // generator of the random pattern
    int64_t samplePos = 0;        // samples rendered since construction
    bool fireNow = false;         // the next step fires without its time test

    // ---- operations ----------------------------------------------------------------------

    void keyOn(int key, float vel)
    {
        const std::vector<int>& notes = chordNotes(key);
        if (clockOn())
        {
            if (pressed.size() >= static_cast<std::size_t>(noteLimits::keys))
                return;
            // The first key after all keys were let go replaces the latched notes.
            if (pressed.empty() && latch())
                held.clear();
            if (held.empty())
                arpIndex = 0;
            pressed.push_back({ key, vel });
            for (int n : notes)
                if (held.size() < static_cast<std::size_t>(noteLimits::keyNotes))
                    held.push_back({ n, vel });
            restart = !running;
            return;
        }
        if (directs.size() + notes.size() > static_cast<std::size_t>(noteLimits::keyNotes))
            return;
        group = static_cast<int32_t>(static_cast<uint32_t>(group) + 1u);
        for (int n : notes)
        {
            startNote(n, vel);
            directs.push_back({ key, n, group });
        }
    }

    void keyOff(int key)
    {
        const auto press = std::find_if(pressed.begin(), pressed.end(),
                                        [key](const Key& k) { return k.note == key; });
        if (press != pressed.end())
            pressed.erase(press);

        releaseOldestDirectGroup(key);

        if (clockOn() && !latch())
            for (int n : chordNotes(key))
            {
                const auto entry = std::find_if(held.begin(), held.end(),
                                                [n](const Key& k) { return k.note == n; });
                if (entry != held.end())
                    held.erase(entry);
            }
    }

    // Everything off at once. Direct notes get no note-off of their own: the engines'
    // release covers them.
    void allOff()
    {
        directs.clear();
        pressed.clear();
        held.clear();
        releaseSounding();
        synth->releaseAll();
        running = false;
    }

    // The notes one key plays: the key plus each chord interval (the first
    // noteLimits::chordNotes of them), leaving out notes outside 0..127 (so possibly none), or
    // the key alone with the chord memory off. The list is reused by the next call.
    const std::vector<int>& chordNotes(int key)
    {
        keyNotes.clear();
        if (!chordOn || intervals.empty())
        {
            keyNotes.push_back(key);
            return keyNotes;
        }
        const auto count = std::min(intervals.size(), static_cast<std::size_t>(noteLimits::chordNotes));
        for (std::size_t i = 0; i < count; ++i)
        {
            const int64_t note = static_cast<int64_t>(key) + intervals[i];
            if (note >= 0 && note <= 127)
                keyNotes.push_back(static_cast<int>(note));
        }
        return keyNotes;
    }

    // Stops the notes the last step started and drops their pending note-off.
    void releaseSounding()
    {
        for (int n : sounding)
            stopNote(n);
        sounding.clear();
        noteOffAt = noNoteOff;
    }

    // Renders n samples into left and right (overwriting them). bpm is the tempo and ppq
    // the beat position of the first sample.
    void render(float* left, float* right, int n, double bpm, double ppq)
    {
        if (n < 1)
            return;
        // A non-finite tempo or position would poison the clock for good: keep the last
        // valid tempo, and let the position run on from where the last span ended. A position
        // too far out to count its steps in 64 bits is treated the same way.
        if (std::isfinite(bpm))
            lastBpm = bpm;
        if (std::isfinite(ppq) && std::abs(ppq) < farthestBeatPosition)
            lastPpq = ppq;
        const double g = lastBpm / 60.0 / sampleRate; // beats per sample
        const double start = lastPpq;
        const bool on = clockOn();
        const float stepLen = stepBeats();

        if (!on && wasOn)
        {
            // Switching both off silences the pattern and forgets its notes.
            releaseSounding();
            held.clear();
            running = false;
        }
        wasOn = on;

        int done = 0;
        while (done < n)
        {
            const double h = start + done * g;

            if (on && !held.empty())
            {
                // Re-align when the position went back more than two steps or ran more than
                // four past the next step; smaller slips are caught up on the grid.
                if (!running || nextStepAt - 2.0 * stepLen > h || h > nextStepAt + 4.0 * stepLen || restart)
                {
                    running = true;
                    restart = false;
                    stepCount = static_cast<int64_t>(std::floor(h / stepLen + 1e-9));
                    nextStepAt = h;
                    fireNow = true;
                }
            }
            else if (on && running)
            {
                releaseSounding();
                running = false;
            }

            if (!sounding.empty() && h + g / 2 >= noteOffAt)
                releaseSounding();

            const bool clockRuns = on && running && !held.empty();
            if (clockRuns && (fireNow || h + g / 2 >= nextStepAt + swingDelay(stepCount)))
            {
                fireNow = false;
                fireStep(h);
                stepCount += 1;
                nextStepAt = static_cast<double>(stepCount) * stepLen;
            }

            const int end = subSpanEnd(done, n, h, g, clockRuns);
            synth->render(left + done, right + done, end - done);
            samplePos += end - done;
            done = end;
        }
        lastPpq = start + n * g;
    }

    // Plays one step at beat position pos.
    void fireStep(double pos)
    {
        float len = 0.f;
        bool legato = false;
        if (seqOn)
        {
            if (!chooseSequencerNote(len, legato))
                return;
        }
        else
        {
            chooseArpNotes(arpSequence(), held, arpMode, arpIndex, rng, arpScratch, stepNotes);
            if (stepNotes.empty())
                return;
            applyAccent(stepNotes, pos, stepBeats(), arpAccent);
            len = arpGate;
            legato = arpGate >= 1.f;
        }

        // New notes start before the old ones end, so a legato step overlaps them and a
        // monophonic sound glides without retriggering.
        std::swap(sounding, previousSounding);
        sounding.clear();
        for (const Key& k : stepNotes)
        {
            startNote(k.note, k.vel);
            sounding.push_back(k.note);
        }
        for (int n : previousSounding)
            stopNote(n);
        previousSounding.clear();

        noteOffAt = legato ? noNoteOff : pos + static_cast<double>(std::max(len, 0.02f) * stepBeats());
    }

    // The arpeggio list of the held notes for the current pattern and octaves. The list is
    // reused by the next call.
    const std::vector<Key>& arpSequence()
    {
        buildArpList(held, arpMode, arpOct, arpScratch, arpList);
        return arpList;
    }

private:
    static constexpr double noNoteOff = 1e18;

    // Working lists, reserved at construction.
    std::vector<int> previousSounding;
    std::vector<int> keyNotes;
    std::vector<Key> arpScratch;
    std::vector<Key> arpList;
    std::vector<Key> stepNotes;
    // Thousands of years of music at any tempo; beyond it a step number no longer fits in 64 bits
    // at the shortest step.
    static constexpr double farthestBeatPosition = 1e15;
    double lastBpm = 120.0;
    double lastPpq = 0.0;

    bool clockOn() const { return arpOn || seqOn; }
    bool latch() const { return seqOn ? seqLatch : arpLatch; }

    float stepBeats() const { return std::max(seqOn ? seqRate : arpRate, 0.03125f); }

    double swingDelay(int64_t count) const
    {
        if ((count & 1) == 0)
            return 0.0;
        const float swing = seqOn ? seqSwing : arpSwing;
        return static_cast<double>(stepBeats() * swing) / 3.0;
    }

    // Where the sub-span starting at `done` ends: at the first sample that reaches the next
    // note-off or step, at least one sample on, at most at n.
    int subSpanEnd(int done, int n, double h, double g, bool clockRuns) const
    {
        double event = 0.0;
        bool hasEvent = false;
        if (!sounding.empty() && noteOffAt < 1e17)
        {
            event = noteOffAt;
            hasEvent = true;
        }
        if (clockRuns)
        {
            const double step = nextStepAt + swingDelay(stepCount);
            event = hasEvent ? std::min(event, step) : step;
            hasEvent = true;
        }
        if (!hasEvent)
            return n;
        // Compared as doubles first: a far event or a zero tempo gives a huge or NaN count.
        const double k = std::ceil((event - h) / g - 1e-9);
        if (!(k < static_cast<double>(n - done)))
            return n;
        return done + (k < 1.0 ? 1 : static_cast<int>(k));
    }

    // The sequencer's note for the next step into `stepNotes`; false when the step plays no
    // note (a rest, which also releases the sounding notes, or a tie).
    bool chooseSequencerNote(float& len, bool& legato)
    {
        const int32_t count = std::clamp(seqLen, 1, stepCapacity);
        const int64_t i = arpIndex++;
        const SeqStep& s = steps[static_cast<std::size_t>(i % count)];
        if (s.rest)
        {
            releaseSounding();
            return false;
        }
        if (s.tie || held.empty())
            return false; // a tie: the sounding note's note-off was set long enough by its own step

        int base = held.front().note;
        for (const Key& k : held)
            base = std::min(base, static_cast<int>(k.note));
        const int64_t note = std::clamp<int64_t>(static_cast<int64_t>(base) + s.semis, 0, 127);
        stepNotes.clear();
        stepNotes.push_back({ static_cast<int32_t>(note), s.vel });

        // Tied followers lengthen the note.
        int followers = 0;
        float lastGate = s.gate;
        for (int32_t k = 1; k < count; ++k)
        {
            const SeqStep& next = steps[static_cast<std::size_t>((i + k) % count)];
            if (!next.tie || next.rest)
                break;
            ++followers;
            lastGate = next.gate;
        }
        len = followers > 0 ? static_cast<float>(followers) + std::min(0.999f, lastGate) : s.gate;
        legato = lastGate >= 1.f;
        return true;
    }

    // Releases the oldest press of the key among the direct notes.
    void releaseOldestDirectGroup(int key)
    {
        bool found = false;
        uint32_t oldest = 0;
        for (const Direct& d : directs)
            if (d.key == key && (!found || static_cast<uint32_t>(d.group) < oldest))
            {
                found = true;
                oldest = static_cast<uint32_t>(d.group);
            }
        if (!found)
            return;
        const auto inGroup = [oldest](const Direct& d) { return static_cast<uint32_t>(d.group) == oldest; };
        for (const Direct& d : directs)
            if (inGroup(d))
                stopNote(d.note);
        directs.erase(std::remove_if(directs.begin(), directs.end(), inGroup), directs.end());
    }

    void startNote(int note, float vel)
    {
        synth->noteOn(note, vel);
        if (log != nullptr)
            log->push_back({ samplePos, note, true, vel });
    }

    void stopNote(int note)
    {
        synth->noteOff(note);
        if (log != nullptr)
            log->push_back({ samplePos, note, false, 0.f });
    }
};

} // namespace kyv
