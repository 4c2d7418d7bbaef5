/*
 * Drives an audio processor through scripted notes block by block and gathers statistics on what
 * comes out. The longer render splits each segment into blocks of planned sizes, moves the
 * transport, adds the events due, processes under the callback lock and measures the result; the
 * short one holds a single chord over equal blocks. Neither calls prepareToPlay, so the processor
 * has to be prepared beforehand.
 */
#include "Renderer.h"

#include <algorithm>
#include <cmath>

namespace sanitizehost
{
namespace
{
constexpr float audibleLevel = 1.0e-4f; // -80 dBFS

// A transport playing from the start at 100 BPM in 4/4, so that synced delays, arpeggios and
// sequences follow a host's beat.
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    explicit SteadyPlayHead(double sampleRate) : rate(sampleRate) {}

    void moveTo(juce::int64 sample) { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        constexpr double bpm = 100.0;
        const double seconds = static_cast<double>(position) / rate;
        const double beats = seconds * bpm / 60.0;
        PositionInfo info;
        info.setBpm(bpm);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples(position);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(beats);
        // Rounds down to a multiple of four beats: 3 seconds in is beat 5, whose bar started at
        // beat 4.
        info.setPpqPositionOfLastBarStart(std::floor(beats / 4.0) * 4.0);
        info.setIsPlaying(true);
        return info;
    }

private:
    const double rate;
    juce::int64 position = 0;
};

// Counts non-finite samples into stats and returns the loudest finite one.
float measure(const juce::AudioBuffer<float>& audio, int outputs, RenderStats& stats)
{
    float peak = 0.f;
    for (int ch = 0; ch < outputs; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float sample = audio.getSample(ch, i);
            // An infinity let into the peak would make the whole segment count as audible.
            if (!std::isfinite(sample))
                ++stats.nonFinite;
            else
                peak = std::max(peak, std::abs(sample));
        }
    return peak;
}

int channelsOf(const juce::AudioProcessor& processor)
{
    // processBlock takes input and output in the same buffer, so the larger count decides, with at
    // least one channel for measure to read.
    return std::max(1, std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()));
}

void processLocked(juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock lock(processor.getCallbackLock());
    processor.processBlock(buffer, midi);
}
} // namespace

Renderer::Renderer(juce::AudioProcessor& processor, double sampleRate, BlockPlan plan, int segmentSamples)
    : proc(processor), rate(sampleRate), blocks(std::move(plan)), segmentLength(segmentSamples)
{
}

RenderStats Renderer::run(int count, const BeforeSegment& beforeSegment)
{
    RenderStats stats;
    const NoteScript script(segmentLength);
    SteadyPlayHead playHead(rate);
    proc.setPlayHead(&playHead);

    const int outputs = std::max(1, proc.getTotalNumOutputChannels());
    // Allocated at the plan's maximum so that the setSize for each block can reuse the memory.
    juce::AudioBuffer<float> buffer(channelsOf(proc), blocks.maximum());
    juce::MidiBuffer midi;
    for (int segment = 0; segment < count; ++segment)
    {
        if (beforeSegment)
            beforeSegment(segment);
        float segmentPeak = 0.f;
        for (int from = 0; from < segmentLength;)
        {
            // Cut at the segment's end, so no block spans two segments: with 100 samples left, a
            // planned 256 becomes 100. The loop ends only if the plan yields positive sizes.
            const int n = std::min(blocks.next(), segmentLength - from);
            midi.clear();
            script.addEvents(midi, segment, from, n);
            buffer.setSize(buffer.getNumChannels(), n, false, false, true);
            // setSize was told not to clear, so the last block's output would otherwise be fed
            // back as input.
            buffer.clear();
            // Set before processing, since the processor may ask for the position within
            // processBlock. The count isn't reset here, so another run continues the timeline.
            playHead.moveTo(rendered.load());
            processLocked(proc, buffer, midi);
            segmentPeak = std::max(segmentPeak, measure(buffer, outputs, stats));
            from += n;
            rendered += n;
            stats.samples += n;
            ++stats.blocks;
        }
        ++stats.segments;
        stats.audibleSegments += segmentPeak > audibleLevel ? 1 : 0;
    }

    // The play head lives on this stack frame, so the processor must not keep its pointer after
    // the return.
    proc.setPlayHead(nullptr);
    return stats;
}

RenderStats renderChord(juce::AudioProcessor& processor, int blockSize, int count, int shift)
{
    RenderStats stats;
    const int outputs = std::max(1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channelsOf(processor), blockSize);
    juce::MidiBuffer midi;
    float peak = 0.f;
    for (int block = 0; block < count; ++block)
    {
        midi.clear();
        // Struck in the first block only and never released here, so the notes are still held on
        // return.
        if (block == 0)
            NoteScript::strikeChord(midi, shift);
        buffer.clear();
        processLocked(processor, buffer, midi);
        peak = std::max(peak, measure(buffer, outputs, stats));
        stats.samples += blockSize;
        ++stats.blocks;
    }
    stats.segments = 1;
    stats.audibleSegments = peak > audibleLevel ? 1 : 0;
    return stats;
}

} // namespace sanitizehost
