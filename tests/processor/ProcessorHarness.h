#pragma once

#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"
#include "processor/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace processor_testing
{

inline constexpr double testRate = 48000.0;
inline constexpr int testBlock = 512;

// A host's transport as the processor sees it through its play head.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// A prepared processor and the buffers a host would hand it. Owns the toolkit's message
// infrastructure, which the processor's timer and parameter tree need.
struct Harness
{
    explicit Harness(int channels = 2)
    {
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            proc->setBusesLayout(mono);
        }
        proc->prepareToPlay(testRate, testBlock);
        buffer.setSize(channels, testBlock);
    }

    // Renders seconds of audio in whole blocks; midi events go into the first block. Returns the
    // given channel of all the audio.
    std::vector<float> render(double seconds, juce::MidiBuffer firstBlockMidi = {}, int channel = 0)
    {
        std::vector<float> out;
        const int blocks = static_cast<int>(std::ceil(seconds * testRate / testBlock));
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi = firstBlockMidi;
            proc->processBlock(buffer, midi);
            const float* samples = buffer.getReadPointer(channel);
            out.insert(out.end(), samples, samples + testBlock);
        }
        return out;
    }

    void send(const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, 0);
        proc->processBlock(buffer, midi);
    }

    float raw(const char* id) const { return proc->apvts.getRawParameterValue(id)->load(); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<orx::OrnivaProcessor> proc = std::make_unique<orx::OrnivaProcessor>();
    juce::AudioBuffer<float> buffer;
};

// A plain sound for pitch measurements: every parameter at its default, then one triangle
// oscillator without drift, detuned second oscillator or filter colouring.
inline void loadPlainTriangle(orx::OrnivaProcessor& proc)
{
    juce::ValueTree sound("SOUND");
    sound.setProperty("name", "Plain", nullptr);
    proc.loadSoundState(sound);
    proc.setValue("o1shape", 0.f);
    proc.setValue("o2lvl", 0.f);
    proc.setValue("drift", 0.f);
    proc.setValue("cutoff", 20000.f);
    proc.setValue("envamt", 0.f);
    proc.setValue("res", 0.f);
    proc.setValue("drive", 0.f);
}

// Fundamental frequency from the upward zero crossings of a signal, interpolated between
// samples, over the span from start to the end.
inline double measuredFrequency(const std::vector<float>& x, size_t start)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = start + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.f && x[i] >= 0.f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * testRate / (last - first);
}

inline double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The plug-in state the processor gives a host.
inline juce::MemoryBlock stateOf(orx::OrnivaProcessor& proc)
{
    juce::MemoryBlock state;
    proc.getStateInformation(state);
    return state;
}

// The state written from the processor's members, without any cache.
inline juce::MemoryBlock builtFromScratch(orx::OrnivaProcessor& proc)
{
    juce::MemoryBlock state;
    orx::pluginstate::writeBlob(orx::pluginstate::makeDocument(proc.currentMemory, proc.currentFactory,
                                                               proc.captureSoundState(), proc.memories),
                                state);
    return state;
}

// Any text in the toolkit's state wrapper, as a host hands a state back: "VC2!", the length of the
// text with its zero byte, the text, a zero byte.
inline juce::MemoryBlock wrappedState(const std::string& text)
{
    juce::MemoryOutputStream blob;
    blob.writeInt(static_cast<int>(orx::pluginstate::blobMagic));
    blob.writeInt(static_cast<int>(text.size()) + 1);
    blob.write(text.data(), text.size());
    blob.writeByte(0);
    return blob.getMemoryBlock();
}

// Plain values of every parameter, in row order, from a captured "SOUND" document.
inline std::vector<float> documentValues(const juce::ValueTree& sound)
{
    std::vector<float> values;
    const auto params = sound.getChildWithName("PARAMS");
    for (const auto& row : orx::defs())
        values.push_back(static_cast<float>(static_cast<double>(params.getProperty(row.id))));
    return values;
}

} // namespace processor_testing
