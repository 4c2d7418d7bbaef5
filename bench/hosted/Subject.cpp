#include "Subject.h"

#include "support/ProcessMemory.h"

namespace hosted
{
namespace
{
juce::AudioPluginFormat* formatNamed(juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

// The URIs of the plug-ins in an LV2 bundle: those that appear once its folder is searched too.
juce::StringArray urisInBundle(juce::AudioPluginFormat& lv2, const juce::File& bundle)
{
    const auto known = lv2.searchPathsForPlugins({}, false, false);
    const auto all = lv2.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                               false, false);
    juce::StringArray added;
    for (const auto& uri : all)
        if (!known.contains(uri))
            added.add(uri);
    return added;
}
} // namespace

Subject::Subject(juce::AudioPluginFormatManager& f, juce::String name, juce::PluginDescription d)
    : label(std::move(name)), formats(f), description(std::move(d))
{
}

std::unique_ptr<Subject> Subject::find(juce::AudioPluginFormatManager& formats, const juce::String& label,
                                       const juce::String& bundleOrUri, juce::String& error)
{
    const juce::File bundle(bundleOrUri.startsWithChar('/') ? bundleOrUri : juce::String());
    const bool isVst3 = bundle.hasFileExtension(".vst3");
    auto* format = formatNamed(formats, isVst3 ? "VST3" : "LV2");
    if (format == nullptr)
    {
        error = "the format of " + bundleOrUri + " is not hosted";
        return {};
    }

    juce::StringArray identifiers { bundleOrUri };
    if (bundle.hasFileExtension(".lv2"))
        identifiers = urisInBundle(*format, bundle);
    else if (!isVst3 && !format->searchPathsForPlugins({}, false, false).contains(bundleOrUri))
        identifiers.clear();

    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& identifier : identifiers)
        format->findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + bundleOrUri;
        return {};
    }
    return std::unique_ptr<Subject>(new Subject(formats, label, *found.getFirst()));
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
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return (bench::threadCpuSeconds() - start) / audio;
}

} // namespace hosted
