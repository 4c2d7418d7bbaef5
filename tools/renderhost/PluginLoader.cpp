/*
 * Turns a bundle path into a plug-in instance: the file extension picks the hosting format, the
 * format lists the plug-ins it finds, and the first one is instantiated. VST3 bundles are looked
 * up directly by path, LV2 ones by comparing the known URIs before and after a search. Failures
 * come back as false or null with the reason in the error string.
 */
#include "PluginLoader.h"

namespace renderhost
{
namespace
{
// A VST3 bundle is found by its path.
void findVst3(juce::AudioPluginFormat& format, const juce::File& bundle,
              juce::OwnedArray<juce::PluginDescription>& found)
{
    format.findAllTypesForFile(found, bundle.getFullPathName());
}

// LV2 plug-ins are found by URI once their bundle has been read. The toolkit has already read
// the system's LV2 folders, so the plug-ins that appear when the bundle's folder is added are the
// bundle's own.
void findLv2(juce::AudioPluginFormat& format, const juce::File& bundle,
             juce::OwnedArray<juce::PluginDescription>& found)
{
    // Must be taken before the search below, which adds the bundle's folder. On a later call with
    // the same format these URIs are already known, so nothing counts as new and the bundle yields
    // no plug-in.
    const auto known = format.searchPathsForPlugins({}, false, false);
    const auto all = format.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                                  false, false);
    for (const auto& uri : all)
        if (!known.contains(uri))
            format.findAllTypesForFile(found, uri);
}
} // namespace

juce::AudioPluginFormat* formatNamed(juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

bool findPlugin(juce::AudioPluginFormatManager& formats, const juce::File& bundle,
                juce::PluginDescription& description, juce::String& error)
{
    // Accepts folders as well as files, since an LV2 bundle is a folder.
    if (!bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return false;
    }

    // The extension check ignores case, so "Synth.VST3" also counts.
    const bool isVst3 = bundle.hasFileExtension(".vst3");
    const bool isLv2 = bundle.hasFileExtension(".lv2");
    auto* format = formatNamed(formats, isVst3 ? "VST3" : isLv2 ? "LV2" : "");
    if (format == nullptr)
    {
        error = "not a .vst3 or .lv2 bundle, or its format is not hosted: " + bundle.getFullPathName();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (isVst3)
        findVst3(*format, bundle, found);
    else
        findLv2(*format, bundle, found);
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return false;
    }
    // Copied out because the array deletes its descriptions when this method returns.
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(juce::AudioPluginFormatManager& formats,
                                                      const juce::File& bundle, double sampleRate,
                                                      int blockSize, juce::String& error)
{
    juce::PluginDescription description;
    // findPlugin has already filled error here; past this point createPluginInstance reports its
    // own failure in the same string.
    if (!findPlugin(formats, bundle, description, error))
        return {};
    return formats.createPluginInstance(description, sampleRate, blockSize, error);
}

} // namespace renderhost
