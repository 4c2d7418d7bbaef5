/*
 * Finds a plug-in, makes instances of it and plays them block by block to measure their CPU cost.
 * A path or URI is resolved to a description, from which instances are made; the caller prepares
 * one before handing it to a Player. Key events wait in the Player's MIDI buffer until the next
 * block takes them, so they must be queued before the playing they should affect.
 */
#include "Subject.h"

#include "support/ProcessMemory.h"

#include "PluginLoader.h"

namespace hosted
{
namespace
{
// A plug-in installed in the system's LV2 folders, by its URI.
bool findInstalledLv2(juce::AudioPluginFormatManager& formats, const juce::String& uri,
                      juce::PluginDescription& description, juce::String& error)
{
    auto* lv2 = renderhost::formatNamed(formats, "LV2");
    juce::OwnedArray<juce::PluginDescription> found;
    // A missing LV2 format or an unlisted URI leaves the list empty, which ends in the error
    // below.
    if (lv2 != nullptr && lv2->searchPathsForPlugins({}, false, false).contains(uri))
        lv2->findAllTypesForFile(found, uri);
    if (found.isEmpty())
    {
        error = "no plug-in installed as " + uri;
        return false;
    }
    description = *found.getFirst();
    return true;
}
} // namespace

// Keeps a reference to the format manager, which must therefore outlive the Subject.
Subject::Subject(juce::AudioPluginFormatManager& f, juce::String name, juce::PluginDescription d)
    : label(std::move(name)), formats(f), description(std::move(d))
{
}

std::unique_ptr<Subject> Subject::find(juce::AudioPluginFormatManager& formats, const juce::String& label,
                                       const juce::String& bundleOrUri, juce::String& error)
{
    juce::PluginDescription description;
    const bool found = bundleOrUri.startsWithChar('/')
                           ? renderhost::findPlugin(formats, juce::File(bundleOrUri), description, error)
                           : findInstalledLv2(formats, bundleOrUri, description, error);
    if (!found)
        return {};
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Subject>(new Subject(formats, label, description));
}

std::unique_ptr<juce::AudioPluginInstance> Subject::create() const
{
    juce::String error;
    auto instance = formats.createPluginInstance(description, sampleRate, blockSize, error);
    if (instance != nullptr)
        instance->enableAllBuses();
    return instance;
}

Player::Player(std::unique_ptr<juce::AudioPluginInstance> prepared) : instance(std::move(prepared))
{
    // Input and output share one buffer, so it needs the larger of the two counts: 2 in and 6 out
    // need 6 channels.
    const int channels = std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    buffer.setSize(std::max(channels, 1), blockSize);
    midi.ensureSize(4096);
}

Player::~Player()
{
    instance->releaseResources();
}

bool Player::selectProgram(const juce::String& name)
{
    // The first match wins if names repeat; keys already queued go out with the block played here.
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        if (instance->getProgramName(i) == name)
        {
            instance->setCurrentProgram(i);
            block();
            return true;
        }
    return false;
}

void Player::keys(const std::vector<int>& numbers, bool down)
{
    for (const int key : numbers)
        midi.addEvent(down ? juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100))
                           : juce::MidiMessage::noteOff(1, key),
                      0);
}

void Player::block()
{
    // An instrument with audio inputs gets silence on them, as a host with nothing to feed in
    // gives it.
    for (int ch = 0; ch < instance->getTotalNumInputChannels(); ++ch)
        buffer.clear(ch, 0, blockSize);
    instance->processBlock(buffer, midi);
    midi.clear();
}

void Player::play(double seconds)
{
    // Rounds down to whole blocks: 1 second is 93.75 blocks, so 93 are played.
    const auto blocks = static_cast<long>(seconds * sampleRate / blockSize);
    for (long b = 0; b < blocks; ++b)
        block();
}

double Player::coreShare(double seconds)
{
    const auto blocks = static_cast<long>(seconds * sampleRate / blockSize);
    const double start = bench::threadCpuSeconds();
    for (long b = 0; b < blocks; ++b)
        block();
    // Divides by the audio really played, not the time asked for: 93 blocks are 0.992 seconds.
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return (bench::threadCpuSeconds() - start) / audio;
}

} // namespace hosted
