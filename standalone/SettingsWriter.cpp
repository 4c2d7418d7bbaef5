#include "standalone/SettingsWriter.h"

#include <cerrno>
#include <sys/stat.h>

namespace orx
{
namespace
{
// Makes the folder and any folder above it that is missing, as the toolkit does before it writes.
FileWrite makeFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info {};
    if (stat(path.toRawUTF8(), &info) == 0)
        return S_ISDIR(info.st_mode) ? FileWrite {} : FileWrite { path + " is a file, not a folder", ENOTDIR };
    // Missing, or a file stands above it: the folders above say which.
    if (errno != ENOENT && errno != ENOTDIR)
        return failureFromErrno("cannot reach the folder " + path);
    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto made = makeFolder(parent); !made.ok())
            return made;
    if (mkdir(path.toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return failureFromErrno("cannot make the folder " + path);
    return {};
}

} // namespace

juce::MemoryBlock settingsFileBytes(juce::PropertiesFile& settings)
{
    // The document the toolkit's settings file writes: a value that reads as XML is kept as an
    // element, every other as an attribute.
    juce::XmlElement document("PROPERTIES");
    {
        const juce::ScopedLock lock(settings.getLock());
        const auto& values = settings.getAllProperties();
        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = document.createNewChildElement("VALUE");
            element->setAttribute("name", values.getAllKeys()[i]);
            if (auto asXml = juce::parseXML(values.getAllValues()[i]))
                element->addChildElement(asXml.release());
            else
                element->setAttribute("val", values.getAllValues()[i]);
        }
    }
    juce::MemoryOutputStream bytes;
    document.writeTo(bytes, {});
    return bytes.getMemoryBlock();
}

FileWrite writeSettingsBytes(const juce::File& settingsFile, const juce::MemoryBlock& bytes)
{
    if (auto folder = makeFolder(settingsFile.getParentDirectory()); !folder.ok())
        return folder;
    return replaceFileContent(settingsFile, bytes);
}

std::optional<juce::StringPairArray> settingsValuesIn(const juce::MemoryBlock& bytes)
{
    const auto document = juce::parseXMLIfTagMatches(
        juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize())), "PROPERTIES");
    if (document == nullptr)
        return std::nullopt;
    juce::StringPairArray values;
    for (auto* element : document->getChildWithTagNameIterator("VALUE"))
    {
        const auto name = element->getStringAttribute("name");
        if (name.isEmpty())
            continue;
        values.set(name, element->getFirstChildElement() != nullptr
                             ? element->getFirstChildElement()->toString(
                                 juce::XmlElement::TextFormat().singleLine().withoutHeader())
                             : element->getStringAttribute("val"));
    }
    return values;
}

} // namespace orx
