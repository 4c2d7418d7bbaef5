#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace hosted
{

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;

// One plug-in under test, loaded as a host loads it: found through its format (VST3 or LV2),
// then made, prepared and played through the toolkit's hosting. Message thread only; nothing
// here runs the message loop, so the plug-ins' own timers never fire while they are measured.
class Subject
{
public:
    // Null, with error filled, when the plug-in can't be found. A ".vst3" or ".lv2" bundle is
    // found by its path; anything else is taken as the URI of an LV2 plug-in already installed.
    static std::unique_ptr<Subject> find(juce::AudioPluginFormatManager& formats, const juce::String& label,
                                         const juce::String& bundleOrUri, juce::String& error);

    juce::String label;

    // A new instance made for 48 kHz and 512-sample blocks, every bus enabled, not prepared.
    std::unique_ptr<juce::AudioPluginInstance> create() const;

private:
    Subject(juce::AudioPluginFormatManager& formats, juce::String label, juce::PluginDescription description);

    juce::AudioPluginFormatManager& formats;
    juce::PluginDescription description;
};

// A prepared instance played in 512-sample blocks, as a host plays it.
class Player
{
public:
    explicit Player(std::unique_ptr<juce::AudioPluginInstance> prepared);
    ~Player();

    // Makes the program of that name current, through the host's program interface, and plays a
    // block so that it arrives; false when the plug-in has none of that name.
    bool selectProgram(const juce::String& name);

    void keys(const std::vector<int>& numbers, bool down); // sent with the next block
    void play(double seconds);
    // Share of one core that playing takes: CPU seconds of this thread per second of audio.
    double coreShare(double seconds);

private:
    void block();

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace hosted
