#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace renderhost
{

// The hosting format of that name ("VST3", "LV2"), or null when the manager has none.
juce::AudioPluginFormat* formatNamed(juce::AudioPluginFormatManager& formats, const juce::String& name);

// Finds the first plug-in in a ".vst3" or ".lv2" bundle through the toolkit's own hosting formats.
// Message thread only. Returns false and fills error when the bundle can't be read. An LV2 bundle
// is found once per format manager: keep its description to make further instances.
bool findPlugin(juce::AudioPluginFormatManager& formats, const juce::File& bundle,
                juce::PluginDescription& description, juce::String& error);

// Loads the first plug-in found in a ".vst3" or ".lv2" bundle through the toolkit's own hosting
// formats, made for the given sample rate and block size. Message thread only. Returns null and
// fills error when the bundle can't be read or the plug-in can't be made.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(juce::AudioPluginFormatManager& formats,
                                                      const juce::File& bundle, double sampleRate,
                                                      int blockSize, juce::String& error);

} // namespace renderhost
