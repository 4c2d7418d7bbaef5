#pragma once

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// What every fuzz target needs once: a scratch home folder (the processor reads and writes the
// controller file under the user's Music folder, never the real one), the toolkit's message
// infrastructure, and a file to hand each input to a file reader.
namespace fuzzing
{

inline void useScratchHome()
{
    std::string home = "/tmp/orniva-fuzz-home-XXXXXX";
    if (::mkdtemp(home.data()) != nullptr)
        ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_MUSIC_DIR");
}

// Made once and never destroyed: the fuzzer ends the process at any point, and the toolkit's
// shutdown must not run while its objects are still in use.
inline orx::OrnivaProcessor& processor()
{
    static auto* toolkit = new juce::ScopedJuceInitialiser_GUI;
    static auto* instance = new orx::OrnivaProcessor;
    juce::ignoreUnused(toolkit);
    return *instance;
}

// A file in the scratch home holding exactly the input's bytes.
inline juce::File inputFile(const uint8_t* data, size_t size, const char* name)
{
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
    file.replaceWithData(data, size);
    return file;
}

} // namespace fuzzing
