#pragma once

#include "BlockPlan.h"
#include "NoteScript.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace sanitizehost
{

// What a render produced: a segment is audible when its loudest sample passes -80 dBFS.
struct RenderStats
{
    juce::int64 samples = 0;
    juce::int64 blocks = 0;
    juce::int64 nonFinite = 0;
    int segments = 0;
    int audibleSegments = 0;
};

// Plays a prepared processor segment after segment on the calling thread, as a host's audio
// thread does with a running transport: blocks sized by the plan (cut at segment ends), each under
// the processor's callback lock, the player's actions of NoteScript in every segment.
class Renderer
{
public:
    using BeforeSegment = std::function<void(int segment)>;

    Renderer(juce::AudioProcessor& processor, double sampleRate, BlockPlan plan, int segmentSamples);

    // Renders segments 0 .. count - 1; beforeSegment(k), when given, runs before segment k starts
    // (it may wait, as for a program change that must reach the segment).
    RenderStats run(int count, const BeforeSegment& beforeSegment = {});

    // Samples rendered so far, counted over all segments; read by other threads.
    juce::int64 position() const { return rendered.load(); }

private:
    juce::AudioProcessor& proc;
    const double rate;
    BlockPlan blocks;
    const int segmentLength;
    std::atomic<juce::int64> rendered { 0 };
};

// Renders count blocks of the sixteen-note chord, each of size blockSize, with no play head: the
// short render of an instance that is made, played and dropped.
RenderStats renderChord(juce::AudioProcessor& processor, int blockSize, int count, int shift);

} // namespace sanitizehost
