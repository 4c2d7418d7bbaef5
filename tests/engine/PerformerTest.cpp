/*
 * Plays kyv::PerformerT against a mock engine and compares the note calls it makes, with their
 * sample times, to lists worked out by hand. A Rig joins the two: a test sets the performer's
 * fields, presses keys at chosen samples, and the Rig first renders up to that sample so the call
 * lands there. The mock counts rendered samples and stamps each note call with that count. The
 * cases go from directly played keys through the step clock, the sequencer, and held and latched
 * notes to list limits, allocation and the log.
 */
#include "engine/Performer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

namespace
{

struct NoteEvent
{
    int64_t time = 0; // samples the engine had rendered when the call came
    int note = 0;
    bool on = false;
    float vel = 0.f;
};

// Stands in for the engine pair: records every note call at its sample position.
struct MockEngine
{
    std::vector<NoteEvent> events;
    // Moves forward only in render, so a note call made between two renders is stamped with the
    // first sample of the next one.
    int64_t rendered = 0;
    int releaseAllCalls = 0;

    // Room for 65536 events up front keeps the recording itself from allocating, which
    // PlaysWithoutAllocating would otherwise count against the performer.
    MockEngine() { events.reserve(1 << 16); }

    void noteOn(int note, float vel) { events.push_back({ rendered, note, true, vel }); }
    void noteOff(int note) { events.push_back({ rendered, note, false, 0.f }); }
    void render(float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = 0.f;
        // Added after the span is written: calls made before this render carry its start, calls
        // made after it carry its end.
        rendered += n;
    }
    // Only counted, with no event recorded. A direct note silenced this way therefore shows no
    // note-off in hits().
    void releaseAll() { ++releaseAllCalls; }
};

using Performer = kyv::PerformerT<MockEngine>;

// One note call without its velocity: what the timing tests compare.
struct Hit
{
    int64_t time;
    int note;
    bool on;
    // Lets whole vectors of hits be compared with EXPECT_EQ, so order, count and times are checked
    // at once.
    bool operator==(const Hit&) const = default;
};

// GoogleTest finds this by argument lookup and prints a failing list as "on 60 @6000" rather than
// as raw bytes.
void PrintTo(const Hit& h, std::ostream* os)
{
    *os << (h.on ? "on " : "off ") << h.note << " @" << h.time;
}

Hit on(int64_t time, int note) { return { time, note, true }; }
Hit off(int64_t time, int note) { return { time, note, false }; }

// A performer at 48 kHz rendered the way the audio callback does it: in blocks, each cut at
// the sample of a key event, with the beat position of every span's first sample.
struct Rig
{
    static constexpr float rate = 48000.f;
    MockEngine engine;
    // Declared after engine because members are built in declaration order and the performer is
    // handed the engine.
    Performer perf { engine, rate };
    double bpm = 120.0;
    double beatOffset = 0.0; // added to the position: a jump of the host
    int blockSize = 64;
    // Counts the samples given to the performer and fixes the beat position of the next span. A
    // test that calls perf.render itself and then goes on with renderTo has to advance this too.
    int64_t rendered = 0;
    // 512 samples is the longest span the buffers can take, so blockSize must not go above it.
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

    double beatsPerSample() const { return bpm / 60.0 / rate; }

    // Does nothing when the target is already reached, which is how several keys can go down at
    // the same sample. With blocks of 64 and a key at 100, the spans are 64 and 36 samples, and
    // the next one is 28 to get back to the block edge at 128.
    void renderTo(int64_t until)
    {
        while (rendered < until)
        {
            const int64_t blockLeft = blockSize - rendered % blockSize;
            const int n = static_cast<int>(std::min(blockLeft, until - rendered));
            // The position is worked out from the total sample count instead of being summed span
            // by span, so rounding does not pile up and the grid is the same for any block size.
            // Sample 6000 at 120 BPM gives 6000 * 2 / 48000 = 0.25 beats.
            perf.render(left.data(), right.data(), n, bpm, rendered * beatsPerSample() + beatOffset);
            rendered += n;
        }
    }
    // Times have to be given in rising order: a key asked for at a sample already passed goes down
    // at the current position.
    void keyOn(int64_t at, int key, float vel = 0.8f)
    {
        renderTo(at);
        perf.keyOn(key, vel);
    }
    void keyOff(int64_t at, int key)
    {
        renderTo(at);
        perf.keyOff(key);
    }

    // Leaves out the velocity, which the tests that care about it read from the engine's events.
    std::vector<Hit> hits() const
    {
        std::vector<Hit> h;
        for (const NoteEvent& e : engine.events)
            h.push_back({ e.time, e.note, e.on });
        return h;
    }
    std::vector<int64_t> onTimes() const
    {
        std::vector<int64_t> t;
        for (const NoteEvent& e : engine.events)
            if (e.on)
                t.push_back(e.time);
        return t;
    }
    std::vector<int> onNotes() const
    {
        std::vector<int> n;
        for (const NoteEvent& e : engine.events)
            if (e.on)
                n.push_back(e.note);
        return n;
    }
};

// At 48 kHz and 120 BPM a quarter-beat step is 6000 samples.
constexpr int64_t step = 6000;

// ---- playing keys directly ------------------------------------------------------------------

TEST(Performer, DirectKeysPlayTheirChordNotes)
{
    struct Case
    {
        const char* name;
        bool chordOn;
        std::vector<int> intervals;
        int key;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { "chord memory off", false, { 0, 7, 12 }, 60, { 60 } },
        { "stored intervals", true, { 0, 7, 12 }, 60, { 60, 67, 72 } },
        { "interval list order", true, { 12, 0, 4 }, 60, { 72, 60, 64 } },
        { "above 127 dropped", true, { 0, 7, 12 }, 120, { 120, 127 } },
        { "below 0 dropped", true, { -12, 0 }, 5, { 5 } },
        { "all out of range", true, { 12, 24 }, 120, {} },
        { "huge interval", true, { 0, 2147483647 }, 60, { 60 } },
        { "equal notes all stay", true, { 0, 0 }, 60, { 60, 60 } },
        { "no intervals plays the key", true, {}, 60, { 60 } },
    };
    for (const Case& c : cases)
    {
        // A fresh Rig for each case keeps notes and clock state of one row out of the next.
        Rig rig;
        rig.perf.chordOn = c.chordOn;
        rig.perf.intervals = c.intervals;
        rig.keyOn(100, c.key, 0.7f);
        rig.keyOff(200, c.key);

        // Both the starts and the releases are expected in interval order, even where that is not
        // pitch order, as with { 12, 0, 4 }.
        std::vector<Hit> expected;
        for (int n : c.notes)
            expected.push_back(on(100, n));
        for (int n : c.notes)
            expected.push_back(off(200, n));
        EXPECT_EQ(rig.hits(), expected) << c.name;
        for (const NoteEvent& e : rig.engine.events)
            if (e.on)
                EXPECT_EQ(e.vel, 0.7f) << c.name;
    }
}

TEST(Performer, AKeyPressedTwiceReleasesItsOldestPressFirst)
{
    Rig rig;
    rig.perf.chordOn = true;
    rig.perf.intervals = { 0, 7 };
    rig.keyOn(0, 60);
    // Changed between the two presses, so the releases show which notes each press remembers: the
    // first gives back 60 and 67, the second 60 and 64, not what the intervals say by then.
    rig.perf.intervals = { 0, 4 };
    rig.keyOn(10, 60);
    rig.keyOff(20, 60);
    rig.keyOff(30, 60);
    rig.keyOff(40, 60); // nothing left to release

    const std::vector<Hit> expected {
        on(0, 60), on(0, 67), on(10, 60), on(10, 64),
        off(20, 60), off(20, 67), off(30, 60), off(30, 64),
    };
    EXPECT_EQ(rig.hits(), expected);
}

TEST(Performer, SwitchingTheClockOnLeavesDirectNotesToTheirKeys)
{
    Rig rig;
    rig.keyOn(0, 50);
    // Key 50 went down with the clock off and so sounds directly; from here on new keys feed the
    // arpeggiator.
    rig.perf.arpOn = true;
    rig.keyOn(100, 60);
    // 6500 lies after the step at 6000, so the arpeggiator has fired at least twice while 50 was
    // still sounding.
    rig.keyOff(step + 500, 50);
    rig.renderTo(step + 1000);

    // The arpeggiator plays 60 meanwhile; the direct note 50 ends at its own release only.
    std::vector<Hit> directHits;
    for (const Hit& h : rig.hits())
        if (h.note == 50)
            directHits.push_back(h);
    EXPECT_EQ(directHits, (std::vector<Hit> { on(0, 50), off(step + 500, 50) }));
}

// ---- the step clock -------------------------------------------------------------------------

TEST(Performer, StepsLandOnTheTempoGrid)
{
    struct Case
    {
        const char* name;
        bool sequencer;
        float rate;
        float swing;
        std::vector<int64_t> steps;
    };
    // Step times are the rate in beats times 24000 samples. Swing delays every second step by up
    // to a third of a step: at swing 1 the step at 6000 moves by 2000 to 8000, at 0.5 by 1000 to
    // 7000, and the even steps stay put. The rate 0.001 is raised to a floor of 1/32 beat, which
    // is 750 samples.
    const Case cases[] = {
        { "arp 1/16", false, 0.25f, 0.f, { 0, 6000, 12000, 18000, 24000 } },
        { "arp 1/8", false, 0.5f, 0.f, { 0, 12000, 24000 } },
        { "arp 1/32", false, 0.125f, 0.f, { 0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000 } },
        { "arp swing 1", false, 0.25f, 1.f, { 0, 8000, 12000, 20000, 24000 } },
        { "arp swing 0.5", false, 0.25f, 0.5f, { 0, 7000, 12000, 19000, 24000 } },
        { "seq 1/16", true, 0.25f, 0.f, { 0, 6000, 12000, 18000, 24000 } },
        { "seq swing 1", true, 0.25f, 1.f, { 0, 8000, 12000, 20000, 24000 } },
        { "shortest step", false, 0.001f, 0.f, { 0, 750, 1500, 2250 } },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        if (c.sequencer)
        {
            rig.perf.seqOn = true;
            rig.perf.seqRate = c.rate;
            rig.perf.seqSwing = c.swing;
            for (auto& s : rig.perf.steps)
                s.gate = 0.5f;
            // The arpeggiator's settings must not leak into the sequencer's clock.
            rig.perf.arpRate = 1.f;
            rig.perf.arpSwing = 0.f;
        }
        else
        {
            rig.perf.arpOn = true;
            rig.perf.arpRate = c.rate;
            rig.perf.arpSwing = c.swing;
            rig.perf.arpGate = 0.5f;
        }
        rig.keyOn(0, 60);
        // One sample past the last expected step lets that step fire, while anything extra in
        // between would make the list differ.
        rig.renderTo(c.steps.back() + 1);
        EXPECT_EQ(rig.onTimes(), c.steps) << c.name;
    }
}

TEST(Performer, AKeyBetweenStepsStartsTheClockAtOnceThenFollowsTheGrid)
{
    Rig rig;
    rig.perf.arpOn = true;
    rig.perf.arpGate = 0.5f;
    rig.keyOn(1000, 60);   // clock stopped: the first step fires at the key
    rig.keyOn(3000, 64);   // clock running: the key joins the next step
    rig.renderTo(3 * step + 1);

    // The gate counts from where the note fired, so the first one ends at 1000 + 0.5 * 6000 =
    // 4000. The second step still falls on the grid at 6000, not one step length after the key at
    // 7000.
    const std::vector<Hit> expected {
        on(1000, 60), off(4000, 60),
        on(step, 64), off(step + 3000, 64),
        on(2 * step, 60), off(2 * step + 3000, 60),
        on(3 * step, 64),
    };
    EXPECT_EQ(rig.hits(), expected);
}

TEST(Performer, ArpeggiatorGateSetsTheNoteLength)
{
    struct Case
    {
        float gate;
        std::vector<Hit> hits;
    };
    // The gate is a share of the 6000-sample step, so 0.25 ends the first note at 1500. From 1
    // upwards there is no timed end: the next step starts its note and then releases the old one
    // at the same sample, so the on comes before the off. Gate 0 is raised to 0.02, or 120
    // samples.
    const Case cases[] = {
        { 0.5f, { on(0, 60), off(3000, 60), on(6000, 64), off(9000, 64) } },
        { 0.25f, { on(0, 60), off(1500, 60), on(6000, 64), off(7500, 64) } },
        { 0.75f, { on(0, 60), off(4500, 60), on(6000, 64), off(10500, 64) } },
        // legato: each note ends only when the next has started
        { 1.f, { on(0, 60), on(6000, 64), off(6000, 60) } },
        { 2.f, { on(0, 60), on(6000, 64), off(6000, 60) } },
        // at least 0.02 of a step
        { 0.f, { on(0, 60), off(120, 60), on(6000, 64), off(6120, 64) } },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.perf.arpOn = true;
        rig.perf.arpGate = c.gate;
        rig.keyOn(0, 60);
        rig.keyOn(0, 64);
        // Stops just short of the third step at 12000, which would release the legato note 64 and
        // add events.
        rig.renderTo(2 * step - 1);
        EXPECT_EQ(rig.hits(), c.hits) << "gate " << c.gate;
    }
}

TEST(Performer, HostPositionJumpsAreCaughtUpOrRealigned)
{
    // Steps at 0, 6000, 12000; at sample 14000 the host position jumps.
    struct Case
    {
        const char* name;
        double jumpBeats;
        std::vector<int64_t> laterSteps;
    };
    // The next step is due at position 18000. Three steps forward puts the position at 32000,
    // where steps 18000, 24000 and 30000 are overdue; they fire on successive samples, and the one
    // at 36000 follows 4000 samples later, at 18000. Six steps forward, or three back, is too far:
    // one step fires at once and the clock goes on from the grid at the new position. One step
    // back simply waits the extra 6000 samples.
    const Case cases[] = {
        { "back one step: waits for the position", -0.25, { 24000 } },
        { "back three steps: re-aligns at once", -0.75, { 14000, 18000 } },
        { "forward three steps: catches up sample by sample", 0.75, { 14000, 14001, 14002, 18000 } },
        { "forward six steps: re-aligns at once", 1.5, { 14000, 18000 } },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.perf.arpOn = true;
        rig.perf.arpGate = 0.1f;
        rig.keyOn(0, 60);
        rig.renderTo(14000);
        rig.beatOffset = c.jumpBeats;
        rig.renderTo(c.laterSteps.back() + 1);

        std::vector<int64_t> expected { 0, 6000, 12000 };
        expected.insert(expected.end(), c.laterSteps.begin(), c.laterSteps.end());
        EXPECT_EQ(rig.onTimes(), expected) << c.name;
    }
}

TEST(Performer, TheSameNoteTimesComeOutWhateverTheBlockSize)
{
    // One fixed performance with only the block size varying. Odd key times and uneven gate, swing
    // and rate values keep the events away from block edges they would share by chance.
    const auto perform = [](int blockSize) {
        Rig rig;
        rig.blockSize = blockSize;
        rig.perf.arpOn = true;
        rig.perf.arpMode = kyv::arp::upDown;
        rig.perf.arpOct = 2;
        rig.perf.arpGate = 0.37f;
        rig.perf.arpSwing = 0.3f;
        rig.perf.arpRate = 0.125f;
        rig.keyOn(333, 60);
        rig.keyOn(1234, 64);
        rig.keyOn(20011, 67);
        rig.keyOff(30007, 60);
        rig.renderTo(40000);
        // The sequencer takes over the running clock at the same step length.
        rig.perf.seqOn = true;
        rig.perf.seqRate = 0.125f;
        rig.perf.seqSwing = 0.6f;
        // Transpositions, gates, rests and ties repeat with different periods, so many
        // combinations of neighbouring steps occur.
        for (std::size_t i = 0; i < rig.perf.steps.size(); ++i)
            rig.perf.steps[i] = { static_cast<int32_t>(i % 5), 0.7f, 0.3f + 0.1f * (i % 4), i % 7 == 3, i % 6 == 2 };
        // Key 60 came up at 30007, so this leaves 67 as the lowest held note and the sequence
        // changes its transposition on the way.
        rig.keyOff(50001, 64);
        rig.renderTo(100000);
        return rig.engine.events;
    };
    // The time of the latest note-on of the note of event i, before it.
    const auto startOf = [](const std::vector<NoteEvent>& events, std::size_t i) {
        // Searches backwards from the event before i, and gives -1 when that note was not started
        // earlier.
        for (std::size_t j = i; j-- > 0;)
            if (events[j].on && events[j].note == events[i].note)
                return events[j].time;
        return int64_t { -1 };
    };

    // An event fires at the first sub-span start that reaches it or lies less than half a
    // sample before it, so a block edge can move it by one sample. A gate's note-off is timed
    // from where its step fired, so it is held to its note's length instead.
    constexpr int64_t blockEdgeTolerance = 1;
    // With blocks of one sample each sample begins a span of its own, so no block edge can shift
    // an event. That makes this run the yardstick for the others.
    const std::vector<NoteEvent> reference = perform(1);
    // Guards against a run that plays next to nothing and would then agree with itself trivially.
    ASSERT_GT(reference.size(), 40u);
    for (int blockSize : { 17, 64, 512 })
    {
        const std::vector<NoteEvent> events = perform(blockSize);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(events.size(), reference.size()) << "block " << blockSize;
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            const NoteEvent& e = events[i];
            const NoteEvent& r = reference[i];
            EXPECT_EQ(e.note, r.note) << "block " << blockSize << ", event " << i;
            EXPECT_EQ(e.on, r.on) << "block " << blockSize << ", event " << i;
            EXPECT_EQ(e.vel, r.vel) << "block " << blockSize << ", event " << i;
            const bool sameTime = std::llabs(e.time - r.time) <= blockEdgeTolerance;
            // Applies to note-offs only. If a note starts one sample late and its end slips by one
            // more, the off is two samples from the reference but the length differs by just one,
            // which is accepted.
            const bool sameLength = !e.on
                && std::llabs((e.time - startOf(events, i)) - (r.time - startOf(reference, i))) <= blockEdgeTolerance;
            EXPECT_TRUE(sameTime || sameLength)
                << "block " << blockSize << ", event " << i << " at " << e.time << ", reference " << r.time;
        }
    }
}

TEST(Performer, NonFiniteOrHugeTempoOrPositionLeavesTheClockRunning)
{
    struct Case
    {
        const char* name;
        double bpm;
        double ppq; // 0: the true position
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "NaN tempo", nan, 0.0 },
        { "infinite tempo", inf, 0.0 },
        { "NaN position", 120.0, nan },
        { "infinite position", 120.0, -inf },
        { "both", nan, inf },
        { "position beyond counting", 120.0, 1e300 },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.perf.arpOn = true;
        rig.perf.arpGate = 0.5f;
        rig.keyOn(0, 60);
        rig.renderTo(5000);
        // Blocks up to sample 15000 come with the bad values; the position runs on.
        while (rig.rendered < 15000)
        {
            // Zero marks the rows that keep the true position. NaN compares unequal to zero, so it
            // is passed on as it is.
            const double ppq = c.ppq == 0.0 ? rig.rendered * rig.beatsPerSample() : c.ppq;
            // Called directly because renderTo would derive the position from the Rig's own tempo.
            // Twenty spans of 500 lead from 5000 to exactly 15000, with 6000 and 12000 on span
            // starts.
            rig.perf.render(rig.left.data(), rig.right.data(), 500, c.bpm, ppq);
            rig.rendered += 500;
        }
        rig.renderTo(3 * step + 1);
        // The steps at 6000 and 12000 fall within the bad stretch and must still come on time, and
        // the one at 18000 shows that the clock fits the grid again once good values return.
        EXPECT_EQ(rig.onTimes(), (std::vector<int64_t> { 0, 6000, 12000, 18000 })) << c.name;
    }
}

TEST(Performer, RenderingNothingChangesNothing)
{
    Rig rig;
    rig.perf.arpOn = true;
    // With the arpeggiator on, a press only adds to the held notes. The first step fires in the
    // next render that has samples, so after the two empty calls nothing has sounded and the clock
    // has not started.
    rig.perf.keyOn(60, 0.8f);
    rig.perf.render(rig.left.data(), rig.right.data(), 0, 120.0, 0.0);
    rig.perf.render(rig.left.data(), rig.right.data(), -5, 120.0, 0.0);
    EXPECT_EQ(rig.perf.samplePos, 0);
    EXPECT_FALSE(rig.perf.running);
    EXPECT_TRUE(rig.engine.events.empty());
    EXPECT_EQ(rig.engine.rendered, 0);
}

// ---- the sequencer --------------------------------------------------------------------------

kyv::SeqStep note(int semis, float gate = 0.5f) { return { semis, 0.85f, gate, false, false }; }
// The gate of a tie is a share of the tie's own step, counted from that step's start, and sets how
// long the note before it keeps sounding.
kyv::SeqStep tie(float gate = 0.5f) { return { 0, 0.85f, gate, false, true }; }
kyv::SeqStep rest() { return { 0, 0.85f, 0.5f, true, false }; }

TEST(Performer, SequencerPlaysStepsWithTiesRestsAndGates)
{
    struct Case
    {
        const char* name;
        std::vector<kyv::SeqStep> steps;
        int32_t length;
        std::vector<Hit> hits; // the first four steps, key 60 held
    };
    // A tie replaces the end set by the note before it: gate 0.6 alone would end at 3600, but a
    // tie of 0.5 on the step at 6000 ends it at 6000 + 3000 = 9000. With two ties the last one
    // decides: 12000 + 0.25 * 6000 = 13500. In the clamped row, 60 + 70 = 130 becomes 127 and 60 -
    // 63 = -3 becomes 0.
    const Case cases[] = {
        { "transposed from the lowest note", { note(0), note(2), note(-5, 0.25f), note(12, 0.75f) }, 4,
          { on(0, 60), off(3000, 60), on(6000, 62), off(9000, 62), on(12000, 55), off(13500, 55),
            on(18000, 72), off(22500, 72) } },
        { "tie lengthens by its gate", { note(0, 0.6f), tie(0.5f), note(2), note(4) }, 4,
          { on(0, 60), off(9000, 60), on(12000, 62), off(15000, 62), on(18000, 64), off(21000, 64) } },
        { "tie with gate 1 holds to the next note", { note(0, 0.6f), tie(1.f), note(2), note(4) }, 4,
          { on(0, 60), on(12000, 62), off(12000, 60), off(15000, 62), on(18000, 64), off(21000, 64) } },
        { "two ties", { note(0), tie(0.3f), tie(0.25f), note(3) }, 4,
          { on(0, 60), off(13500, 60), on(18000, 63), off(21000, 63) } },
        { "rest stops the note, a tie after it starts nothing", { note(0, 1.f), rest(), tie(), note(7) }, 4,
          { on(0, 60), off(6000, 60), on(18000, 67), off(21000, 67) } },
        { "gate 1 plays legato", { note(0, 1.f), note(5, 1.f), note(0, 0.5f), note(0) }, 4,
          { on(0, 60), on(6000, 65), off(6000, 60), on(12000, 60), off(12000, 65), off(15000, 60),
            on(18000, 60), off(21000, 60) } },
        { "clamped to 0..127", { note(70), note(-63), note(0), note(0) }, 2,
          { on(0, 127), off(3000, 127), on(6000, 0), off(9000, 0), on(12000, 127), off(15000, 127),
            on(18000, 0), off(21000, 0) } },
        { "length 0 plays step 0", { note(0), note(5), note(7), note(9) }, 0,
          { on(0, 60), off(3000, 60), on(6000, 60), off(9000, 60), on(12000, 60), off(15000, 60),
            on(18000, 60), off(21000, 60) } },
        { "length 3 wraps", { note(0), note(5), note(7), note(9) }, 3,
          { on(0, 60), off(3000, 60), on(6000, 65), off(9000, 65), on(12000, 67), off(15000, 67),
            on(18000, 60), off(21000, 60) } },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.perf.seqOn = true;
        rig.perf.seqLen = c.length;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            rig.perf.steps[i] = c.steps[i];
        // A key velocity of 0.3, unlike the 0.85 of the steps, lets the check below tell the two
        // apart.
        rig.keyOn(0, 60, 0.3f);
        // Ends one sample before the fifth step at 24000, so the lists cover four steps and
        // nothing of the next round.
        rig.renderTo(4 * step - 1);
        EXPECT_EQ(rig.hits(), c.hits) << c.name;
        for (const NoteEvent& e : rig.engine.events)
            if (e.on)
                EXPECT_EQ(e.vel, 0.85f) << c.name << ": the step's velocity, not the key's";
    }
}

TEST(Performer, SequenceLengthIsClampedTo64)
{
    Rig rig;
    rig.perf.seqOn = true;
    rig.perf.seqLen = 100;
    for (std::size_t i = 0; i < rig.perf.steps.size(); ++i)
        rig.perf.steps[i] = note(static_cast<int>(i % 16), 0.5f);
    rig.keyOn(0, 40);
    // Steps 0 to 65 have fired by then, which makes 66 notes.
    rig.renderTo(65 * step + 1);
    const std::vector<int> notes = rig.onNotes();
    ASSERT_EQ(notes.size(), 66u);
    EXPECT_EQ(notes[63], 40 + 15);
    EXPECT_EQ(notes[64], 40);  // step 0 again after 64 steps
    EXPECT_EQ(notes[65], 41);
}

TEST(Performer, SequencerTakesPrecedenceWithItsOwnRate)
{
    Rig rig;
    rig.perf.arpOn = true;
    // A whole beat, or 24000 samples. If the sequencer used this rate, the second note would not
    // appear by sample 6001.
    rig.perf.arpRate = 1.f;
    rig.perf.seqOn = true;
    rig.perf.seqRate = 0.25f;
    rig.perf.steps[1] = note(3);
    rig.keyOn(0, 60);
    rig.renderTo(step + 1);
    EXPECT_EQ(rig.onNotes(), (std::vector<int> { 60, 63 }));
    EXPECT_EQ(rig.onTimes(), (std::vector<int64_t> { 0, step }));
}

// ---- held notes, latch and chord memory -----------------------------------------------------

TEST(Performer, LatchKeepsTheNotesUntilANewPressAfterAllKeysWereLetGo)
{
    struct Case
    {
        const char* name;
        bool sequencer;
    };
    for (const Case& c : { Case { "arpeggiator", false }, Case { "sequencer latch", true } })
    {
        Rig rig;
        if (c.sequencer)
        {
            // The sequencer plays the lowest held note: chords show as their lowest note.
            rig.perf.seqOn = true;
            rig.perf.seqLatch = true;
        }
        else
        {
            rig.perf.arpOn = true;
            rig.perf.arpLatch = true;
        }
        rig.keyOn(0, 60);
        rig.keyOn(0, 64);
        rig.keyOn(0, 67);
        rig.keyOff(1000, 60);
        rig.keyOff(1000, 64);
        rig.keyOff(1000, 67);
        // The steps at 0, 6000, 12000 and 18000 have played the latched chord by now. From 24000
        // on the arpeggiator has 62, joined by 65 in time for the step at 30000, which gives 62,
        // 65, 62, 65.
        rig.keyOn(20000, 62);  // replaces the latched chord
        rig.keyOn(25000, 65);  // D still down: joins it
        rig.renderTo(7 * step + 1);

        const std::vector<int> expected = c.sequencer ? std::vector<int> { 60, 60, 60, 60, 62, 62, 62, 62 }
                                                      : std::vector<int> { 60, 64, 67, 60, 62, 65, 62, 65 };
        EXPECT_EQ(rig.onNotes(), expected) << c.name;
    }
}

TEST(Performer, ReleasingTheLastKeyWithoutLatchStopsTheClock)
{
    Rig rig;
    rig.perf.arpOn = true;
    rig.perf.arpGate = 1.f;
    rig.keyOn(0, 60);
    // With gate 1 the note started at 6000 has no end of its own, so stopping the clock must
    // release it, here at 8000.
    rig.keyOff(8000, 60);
    // Runs over the grid points at 12000, 18000 and 24000 to show that no further step fires.
    rig.renderTo(5 * step);
    EXPECT_EQ(rig.hits(), (std::vector<Hit> { on(0, 60), on(6000, 60), off(6000, 60), off(8000, 60) }));
    EXPECT_FALSE(rig.perf.running);
}

TEST(Performer, ChordMemoryFillsTheHeldNotesAndReleaseTakesTheCurrentIntervals)
{
    // The release removes the notes of the intervals in force when the key comes up, so a
    // change in between leaves the notes it does not name playing.
    struct Case
    {
        const char* name;
        std::vector<int> intervalsAtRelease;
        std::vector<int> playingAfter;
    };
    const Case cases[] = {
        { "same intervals", { 0, 7, 12 }, {} },
        { "changed intervals", { 0, 4 }, { 67, 72 } },
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.perf.arpOn = true;
        rig.perf.arpMode = kyv::arp::chord;
        rig.perf.arpGate = 0.5f;
        rig.perf.chordOn = true;
        rig.perf.intervals = { 0, 7, 12 };
        rig.keyOn(0, 60);
        // A single sample is enough for the first step, and chord mode starts the held notes
        // together.
        rig.renderTo(1);
        EXPECT_EQ(rig.onNotes(), (std::vector<int> { 60, 67, 72 })) << c.name;
        rig.perf.intervals = c.intervalsAtRelease;
        // With { 0, 4 } the release names 60 and 64. Only 60 is held, so 67 and 72 stay.
        rig.keyOff(4000, 60);
        // The notes of the first step ended at 3000. Clearing the list leaves just what the step
        // at 6000 plays; the mock's sample count is untouched.
        rig.engine.events.clear();
        rig.renderTo(step + 1);
        EXPECT_EQ(rig.onNotes(), c.playingAfter) << c.name;
    }
}

TEST(Performer, SwitchingTheClockOffReleasesAndForgetsItsNotes)
{
    Rig rig;
    rig.perf.arpOn = true;
    rig.perf.arpGate = 1.f;
    rig.keyOn(0, 60);
    rig.renderTo(8000);
    // The change takes effect in the render that follows, which releases the sounding note at its
    // first sample, 8000.
    rig.perf.arpOn = false;
    rig.renderTo(9000);
    // Key 60 was not let go in the meantime, yet it does not come back: its held note went with
    // the switch, and a new press would be needed.
    rig.perf.arpOn = true;
    rig.renderTo(4 * step);
    EXPECT_EQ(rig.hits(), (std::vector<Hit> { on(0, 60), on(6000, 60), off(6000, 60), off(8000, 60) }));
    EXPECT_FALSE(rig.perf.running);
}

TEST(Performer, AllOffSilencesEverything)
{
    Rig rig;
    rig.keyOn(0, 50);           // a direct note: covered by the engines' release
    rig.perf.arpOn = true;
    rig.perf.arpGate = 1.f;
    rig.keyOn(10, 60);
    rig.renderTo(100);
    // The arpeggiator's note gets its own note-off at 100, while the direct note 50 is left to
    // releaseAll. That is why only 60 has an off in the expected list.
    rig.perf.allOff();
    rig.renderTo(3 * step);
    rig.keyOff(3 * step, 50);   // its group is gone: nothing more
    EXPECT_EQ(rig.hits(), (std::vector<Hit> { on(0, 50), on(10, 60), off(100, 60) }));
    EXPECT_EQ(rig.engine.releaseAllCalls, 1);
    EXPECT_FALSE(rig.perf.running);
}

TEST(Performer, StepsFollowThePatternFromAFreshGenerator)
{
    struct Case
    {
        int32_t mode;
        std::vector<int> notes;
    };
    // Keys go down as 64, 60, 67 but the patterns run in pitch order over two octaves. Up-down
    // turns at 79 without repeating it. The broken pattern puts 48, an octave below the lowest
    // note, in front of the six rising ones and returns to it on the eighth step.
    const Case cases[] = {
        { kyv::arp::random, { 60, 60, 76, 67, 79, 72, 64, 72 } },
        { kyv::arp::upDown, { 60, 64, 67, 72, 76, 79, 76, 72 } },
        { kyv::arp::broken, { 48, 60, 64, 67, 72, 76, 79, 48 } },
    };
    for (const Case& c : cases)
    {
        // The random row holds only for a generator that has not been drawn from, so each mode
        // needs a new performer.
        Rig rig;
        rig.perf.arpOn = true;
        rig.perf.arpMode = c.mode;
        rig.perf.arpOct = 2;
        rig.keyOn(0, 64);
        rig.keyOn(0, 60);
        rig.keyOn(0, 67);
        rig.renderTo(7 * step + 1);
        EXPECT_EQ(rig.onNotes(), c.notes) << "mode " << c.mode;
    }
}

TEST(Performer, AccentFollowsTheBeat)
{
    Rig rig;
    rig.perf.arpOn = true;
    rig.perf.arpAccent = 1.f;
    rig.keyOn(0, 60, 0.5f);
    rig.renderTo(4 * step + 1);
    std::vector<float> vels;
    for (const NoteEvent& e : rig.engine.events)
        if (e.on)
            vels.push_back(e.vel);
    // A beat is four steps here, so the steps at 0 and 24000 are raised to 0.65 and the three
    // between lowered to 0.4. The products are taken in float because the comparison is exact.
    const float up = 0.5f * 1.3f, down = 0.5f * 0.8f;
    EXPECT_EQ(vels, (std::vector<float> { up, down, down, down, up }));
}

// ---- real-time behaviour --------------------------------------------------------------------

// Everything one keyboard can play reaches the engines as given: every key down at once, each
// with a sixteen-note chord. Past that the lists stop growing: a press beyond the limits is
// ignored, and a latched arpeggio keeps no more notes than all keys' chords.
TEST(Performer, KeepsEveryKeyboardChordAndBoundsTheStreamsBeyond)
{
    const std::vector<int> sixteen = { -12, -7, -5, -3, -2, 0, 1, 2, 3, 4, 5, 7, 9, 12, 14, 19 };
    const auto countOns = [](const MockEngine& e) {
        return std::count_if(e.events.begin(), e.events.end(), [](const NoteEvent& n) { return n.on; });
    };
    const auto countOffs = [](const MockEngine& e) {
        return std::count_if(e.events.begin(), e.events.end(), [](const NoteEvent& n) { return !n.on; });
    };

    // Direct play: all 128 keys (the chord notes left inside 0..127), released in full.
    Rig all;
    all.perf.chordOn = true;
    all.perf.intervals = sixteen;
    int expectedNotes = 0;
    for (int key = 0; key < 128; ++key)
    {
        // Counted through chordNotes, since keys near either end lose the notes that fall outside
        // 0..127.
        expectedNotes += static_cast<int>(all.perf.chordNotes(key).size());
        all.perf.keyOn(key, 0.8f);
    }
    EXPECT_EQ(countOns(all.engine), expectedNotes);
    for (int key = 0; key < 128; ++key)
        all.perf.keyOff(key);
    EXPECT_EQ(countOffs(all.engine), expectedNotes);
    // Each release must also remove its entry, or the list would fill up over time.
    EXPECT_TRUE(all.perf.directs.empty());

    // One key struck without release: 128 presses of its full chord fill the direct notes; more
    // are ignored, and the releases end every note that was started.
    Rig stuck;
    stuck.perf.chordOn = true;
    stuck.perf.intervals = sixteen;
    // The chord on 60 spans 48 to 79, so all sixteen notes are in range. The limit is reached
    // after 128 * 16 = 2048 notes, and the other 72 presses start nothing.
    for (int i = 0; i < 200; ++i)
        stuck.perf.keyOn(60, 0.8f);
    EXPECT_EQ(countOns(stuck.engine), kyv::noteLimits::keyNotes);
    // The first 128 releases end the notes; the remaining 72 find no press to match and send
    // nothing.
    for (int i = 0; i < 200; ++i)
        stuck.perf.keyOff(60);
    EXPECT_EQ(countOffs(stuck.engine), kyv::noteLimits::keyNotes);

    // The arpeggiator takes 128 keys; a latched arpeggio holds at most every key's chord.
    Rig arp;
    arp.perf.arpOn = true;
    arp.perf.chordOn = true;
    arp.perf.intervals = sixteen;
    for (int i = 0; i < 200; ++i)
        arp.perf.keyOn(64, 0.8f);
    EXPECT_EQ(arp.perf.pressed.size(), 128u);
    EXPECT_EQ(arp.perf.held.size(), static_cast<size_t>(kyv::noteLimits::keyNotes));
    Rig latched;
    latched.perf.arpOn = true;
    latched.perf.arpLatch = true;
    // Key 40 stays down, so the latch does not see all keys released and each press of 60 joins
    // the held notes instead of replacing them.
    latched.perf.keyOn(40, 0.8f);
    for (int i = 0; i < 3000; ++i)
    {
        latched.perf.keyOn(60, 0.8f);
        latched.perf.keyOff(60);
    }
    EXPECT_EQ(latched.perf.held.size(), static_cast<size_t>(kyv::noteLimits::keyNotes));
    // The earliest note is still in front, so reaching the limit does not push out older notes.
    EXPECT_EQ(latched.perf.held.front().note, 40);

    // More intervals than the chord memory keeps: the first sixteen play.
    Rig wide;
    wide.perf.chordOn = true;
    wide.perf.intervals = sixteen;
    // 60 + 24 = 84 is a valid note, so only the limit of sixteen intervals can leave it out.
    wide.perf.intervals.push_back(24);
    EXPECT_EQ(wide.perf.chordNotes(60).size(), 16u);
}

TEST(Performer, PlaysWithoutAllocating)
{
    for (int32_t mode = 0; mode <= 8; ++mode)
    {
        Rig rig;
        std::vector<Performer::LogEv> log;
        // Reserved before the counter exists, so that logging the notes causes no allocation
        // inside the measured stretch.
        log.reserve(1 << 16);
        rig.perf.log = &log;
        rig.perf.chordOn = true;
        rig.perf.intervals = { 0, 4, 7, 12 };
        rig.perf.arpMode = mode;
        rig.perf.arpOct = 4;
        rig.perf.arpRate = 0.125f;
        rig.perf.arpAccent = 0.5f;
        rig.perf.arpSwing = 0.4f;

        // Placed after the setup, because building the Rig and assigning the intervals do
        // allocate. From here to the check, only playing is measured.
        testing_support::AllocationCounter counter;
        // direct chords
        for (int k = 0; k < 10; ++k)
            rig.keyOn(100 * k, 48 + 3 * k);
        for (int k = 0; k < 10; ++k)
            rig.keyOff(2000 + 100 * k, 48 + 3 * k);
        // arpeggiator over a ten-key chord
        rig.perf.arpOn = true;
        for (int k = 0; k < 10; ++k)
            rig.keyOn(5000 + 700 * k, 40 + 5 * k);
        rig.renderTo(60000);
        for (int k = 0; k < 10; ++k)
            rig.keyOff(60000 + 900 * k, 40 + 5 * k);
        // sequencer with latch
        rig.perf.seqOn = true;
        rig.perf.seqLatch = true;
        rig.keyOn(80000, 50);
        rig.keyOn(80010, 55);
        // The latch keeps the sequence going after both keys are up, so the render to 150000 still
        // plays steps.
        rig.keyOff(90000, 50);
        rig.keyOff(90000, 55);
        rig.renderTo(150000);
        rig.perf.allOff();
        EXPECT_EQ(counter.count(), 0u) << "mode " << mode;
        // Shows that notes were really played, since a silent run would pass the allocation check
        // too.
        EXPECT_GT(log.size(), 100u);
    }
}

TEST(Performer, TheLogRecordsEveryNoteAtItsSample)
{
    Rig rig;
    std::vector<Performer::LogEv> log;
    rig.perf.log = &log;
    rig.perf.arpOn = true;
    rig.perf.arpGate = 0.5f;
    rig.keyOn(1000, 60);
    rig.renderTo(step + 1);
    // The three are the on at 1000, its off at 4000 and the on at 6000. Both sizes are asserted
    // before the loop indexes the lists.
    ASSERT_EQ(log.size(), 3u);
    ASSERT_EQ(rig.engine.events.size(), 3u);
    for (std::size_t i = 0; i < log.size(); ++i)
    {
        // The log's times come from the performer and the mock's from the samples it was asked to
        // render, so this also checks that the two counts agree.
        EXPECT_EQ(log[i].time, rig.engine.events[i].time);
        EXPECT_EQ(log[i].note, rig.engine.events[i].note);
        EXPECT_EQ(log[i].on, rig.engine.events[i].on);
        EXPECT_EQ(log[i].vel, rig.engine.events[i].vel);
    }
}

} // namespace
