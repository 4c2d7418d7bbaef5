// renderhost: renders a MIDI file through the plug-in as a host would and writes a WAV file.
//
//   renderhost (--plugin BUNDLE.vst3|BUNDLE.lv2 | --direct) --midi FILE.mid --out FILE.wav
//              [--program NAME] [--tempo BPM] [--rate HZ] [--block SAMPLES] [--tail SECONDS]
//
// --program selects the program of that name through the host's program interface after
// preparation and before the first block, as when a user picks a preset in a running host.
// --direct renders the processor in this process, without a plug-in format in between; the
// hosting tests compare it with the bundles. The WAV holds 32-bit float samples, so renders can
// be compared exactly. Exit codes: 0 done, 1 bad arguments, 2 the plug-in or the MIDI file could
// not be loaded, 3 the WAV could not be written.

#include "MidiRenderer.h"
#include "PluginLoader.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <memory>

namespace
{
struct Options
{
    juce::File plugin;
    bool direct = false;
    juce::File midi;
    juce::File out;
    juce::String program;
    renderhost::RenderSettings settings;
};

void printUsage()
{
    std::cerr << "usage: renderhost (--plugin BUNDLE.vst3|BUNDLE.lv2 | --direct) --midi FILE.mid --out FILE.wav\n"
                 "                  [--program NAME] [--tempo BPM] [--rate HZ] [--block SAMPLES] [--tail SECONDS]\n";
}

// Returns false on anything it does not understand; numbers must be positive and in range.
bool parse(const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--direct")
        {
            options.direct = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const auto value = args[++i];
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        if (flag == "--plugin")
            options.plugin = cwd.getChildFile(value);
        else if (flag == "--midi")
            options.midi = cwd.getChildFile(value);
        else if (flag == "--out")
            options.out = cwd.getChildFile(value);
        else if (flag == "--program")
            options.program = value;
        else if (flag == "--tempo")
            options.settings.bpm = value.getDoubleValue();
        else if (flag == "--rate")
            options.settings.sampleRate = value.getDoubleValue();
        else if (flag == "--block")
            options.settings.blockSize = value.getIntValue();
        else if (flag == "--tail")
            options.settings.tailSeconds = value.getDoubleValue();
        else
            return false;
    }
    const auto& s = options.settings;
    const bool oneSource = options.direct != (options.plugin != juce::File());
    return oneSource && options.midi != juce::File() && options.out != juce::File() && s.bpm >= 1.0
           && s.bpm <= 1000.0 && s.sampleRate >= 8000.0 && s.sampleRate <= 384000.0 && s.blockSize >= 1
           && s.blockSize <= 65536 && s.tailSeconds >= 0.0 && s.tailSeconds <= 60.0;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

std::unique_ptr<juce::AudioProcessor> makeProcessor(const Options& options, juce::AudioPluginFormatManager& formats,
                                                    juce::String& error)
{
    const auto& s = options.settings;
    if (options.direct)
    {
        auto processor = std::make_unique<orx::OrnivaProcessor>();
        processor->setRateAndBufferSizeDetails(s.sampleRate, s.blockSize);
        return processor;
    }
    auto instance = renderhost::loadPlugin(formats, options.plugin, s.sampleRate, s.blockSize, error);
    if (instance != nullptr)
        instance->enableAllBuses();
    return instance;
}
// Selects the program named name; false when the processor has none of that name.
bool selectProgram(juce::AudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName(i) == name)
        {
            processor.setCurrentProgram(i);
            return true;
        }
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    Options options;
    if (!parse(args, options))
    {
        printUsage();
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI toolkit;
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());

    juce::String error;
    juce::MidiMessageSequence beats;
    if (!renderhost::readMidiInBeats(options.midi, beats, error))
    {
        std::cerr << "renderhost: " << error << "\n";
        return 2;
    }

    auto processor = makeProcessor(options, formats, error);
    if (processor == nullptr)
    {
        std::cerr << "renderhost: " << error << "\n";
        return 2;
    }

    const auto& s = options.settings;
    processor->prepareToPlay(s.sampleRate, s.blockSize);
    if (options.program.isNotEmpty() && !selectProgram(*processor, options.program))
    {
        std::cerr << "renderhost: no program named \"" << options.program << "\"\n";
        return 2;
    }
    const auto audio = renderhost::render(*processor, beats, s);
    processor->releaseResources();
    processor.reset();

    if (!writeWav(options.out, audio, s.sampleRate))
    {
        std::cerr << "renderhost: can't write " << options.out.getFullPathName() << "\n";
        return 3;
    }
    return 0;
}
