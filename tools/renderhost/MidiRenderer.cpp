/*
 * Renders a MIDI file offline: the tracks are merged into one list of events stamped in beats,
 * then played through a processor block by block into one buffer. Beats become samples only in
 * render, from the same settings that drive the play head, so notes and transport agree on tempo.
 * The processor must already be prepared for those settings, since render only sets its play head
 * and calls processBlock.
 */
#include "MidiRenderer.h"

#include <algorithm>
#include <cmath>

namespace renderhost
{
namespace
{
// A transport that plays from the start at a steady tempo in 4/4.
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    explicit SteadyPlayHead(const RenderSettings& s) : settings(s) {}

    void moveTo(juce::int64 sample) { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double seconds = static_cast<double>(position) / settings.sampleRate;
        PositionInfo info;
        info.setBpm(settings.bpm);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples(position);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(seconds * settings.bpm / 60.0);
        // Rounds down to a multiple of four beats: 2.5 s at 120 BPM is beat 5, whose bar starts at
        // beat 4.
        info.setPpqPositionOfLastBarStart(std::floor(seconds * settings.bpm / 60.0 / 4.0) * 4.0);
        info.setIsPlaying(true);
        return info;
    }

private:
    // Held by reference, so the settings must outlive the play head.
    const RenderSettings& settings;
    juce::int64 position = 0;
};

juce::int64 sampleOfBeat(double beat, const RenderSettings& settings)
{
    // Beat 1 at 120 BPM and 48000 Hz falls on sample 24000.
    return static_cast<juce::int64>(std::llround(beat * 60.0 / settings.bpm * settings.sampleRate));
}
} // namespace

bool readMidiInBeats(const juce::File& file, juce::MidiMessageSequence& beats, juce::String& error)
{
    juce::FileInputStream stream(file);
    juce::MidiFile midi;
    if (!stream.openedOk() || !midi.readFrom(stream))
    {
        error = "can't read the MIDI file " + file.getFullPathName();
        return false;
    }
    // A positive time format is ticks per quarter note; SMPTE files give a negative one, which has
    // no beats to convert to.
    const int ticksPerBeat = midi.getTimeFormat();
    if (ticksPerBeat <= 0)
    {
        error = "the MIDI file counts SMPTE frames, not beats";
        return false;
    }

    beats.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* event : *midi.getTrack(t))
            if (!event->message.isMetaEvent())
            {
                auto message = event->message;
                message.setTimeStamp(message.getTimeStamp() / ticksPerBeat);
                beats.addEvent(message);
            }
    // render stops at the first event beyond its block, so the merged tracks must be in time
    // order.
    beats.sort();
    return true;
}

juce::AudioBuffer<float> render(juce::AudioProcessor& processor, const juce::MidiMessageSequence& beats,
                                const RenderSettings& settings)
{
    const double lastBeat = beats.getNumEvents() > 0 ? beats.getEndTime() : 0.0;
    const juce::int64 length = sampleOfBeat(lastBeat, settings)
                               + static_cast<juce::int64>(std::ceil(settings.tailSeconds * settings.sampleRate));
    const int block = settings.blockSize;
    const int outputs = std::min(2, std::max(1, processor.getTotalNumOutputChannels()));
    // processBlock reads inputs from and writes outputs to the same buffer, so it needs the larger
    // of the two counts.
    const int channels = std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());

    SteadyPlayHead playHead(settings);
    processor.setPlayHead(&playHead);

    juce::AudioBuffer<float> out(outputs, static_cast<int>(length));
    juce::AudioBuffer<float> buffer(std::max(channels, 1), block);
    juce::MidiBuffer midi;
    // Carries over from block to block, so no event is sent twice.
    int next = 0;
    for (juce::int64 start = 0; start < length; start += block)
    {
        const int n = static_cast<int>(std::min<juce::int64>(block, length - start));
        midi.clear();
        for (; next < beats.getNumEvents(); ++next)
        {
            const auto& message = beats.getEventPointer(next)->message;
            const juce::int64 at = sampleOfBeat(message.getTimeStamp(), settings);
            if (at >= start + n)
                break;
            // Offsets count from the block's start: with blocks of 512, sample 24000 lies in the
            // block from 23552, at offset 448.
            midi.addEvent(message, static_cast<int>(at - start));
        }

        playHead.moveTo(start);
        // The last block may be shorter; the buffer shrinks without being reallocated.
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        {
            const juce::ScopedLock lock(processor.getCallbackLock());
            processor.processBlock(buffer, midi);
        }
        for (int ch = 0; ch < outputs; ++ch)
            out.copyFrom(ch, static_cast<int>(start), buffer, ch, 0, n);
    }

    // The play head is a local, so the processor must not keep a pointer to it.
    processor.setPlayHead(nullptr);
    return out;
}

} // namespace renderhost
