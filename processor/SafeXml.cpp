#include "processor/SafeXml.h"

#include <expat.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orx::safexml
{
namespace
{

// True when the bytes are UTF-8 as RFC 3629 defines it: no stray continuation byte, no truncated
// sequence, no overlong form, no surrogate, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned char lead = p[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xbf; // range of the byte after the lead
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0; // overlong below U+0800
            else if (lead == 0xed)
                high = 0x9f; // surrogates U+D800..U+DFFF
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90; // overlong below U+10000
            else if (lead == 0xf4)
                high = 0x8f; // above U+10FFFF
        }
        else
            return false;
        if (n - i < static_cast<std::size_t>(length) || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if ((p[i + static_cast<std::size_t>(k)] & 0xc0) != 0x80)
                return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// An attribute as the builders receive it: its name already an identifier, its value as expat
// decoded it.
struct Attribute
{
    const juce::Identifier* name;
    const XML_Char* value;
};

// Builds the toolkit's element tree, without recursion. Each open element keeps its children in
// a list until it closes, and then takes them in one pass (the toolkit's tree appends in linear
// time only from its own parser). Text between two tags becomes one text element, unless it is
// only white space.
class ElementBuilder
{
public:
    void open(const juce::Identifier& tag, const std::vector<Attribute>& attributes)
    {
        flushText();
        auto element = std::make_unique<juce::XmlElement>(tag);
        // Each attribute added searches those already there: maxAttributes bounds the search.
        // (expat refuses a repeated attribute, so none is ever replaced.)
        for (const auto& a : attributes)
            element->setAttribute(*a.name, juce::String::fromUTF8(a.value));
        openElements.push_back({ std::move(element), {} });
    }

    void characters(const XML_Char* s, int length) { pendingText.append(s, static_cast<std::size_t>(length)); }

    void close()
    {
        flushText();
        Open closing = std::move(openElements.back());
        openElements.pop_back();
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement(child->release());
        if (openElements.empty())
            root = std::move(closing.element);
        else
            openElements.back().children.push_back(std::move(closing.element));
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move(root); }

private:
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    void flushText()
    {
        const bool hasContent = pendingText.find_first_not_of(" \t\r\n") != std::string::npos;
        if (hasContent && !openElements.empty())
            openElements.back().children.emplace_back(
                juce::XmlElement::createTextElement(juce::String::fromUTF8(pendingText.data(),
                                                                           static_cast<int>(pendingText.size()))));
        pendingText.clear();
    }

    std::vector<Open> openElements;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
};

// Builds a value tree as ValueTree::fromXml would make it of the element tree: each attribute a
// text property, except that an attribute named "base64:x" whose value decodes becomes the
// binary property "x"; text left out. fromXml makes each subtree before it adds it to its
// parent, and adding a subtree walks all of it: here each element is added while still empty,
// its properties already set, so that nothing is walked but its parents.
class ValueTreeBuilder
{
public:
    void open(const juce::Identifier& tag, const std::vector<Attribute>& attributes)
    {
        juce::ValueTree element(tag);
        // Each property set searches those already there: maxAttributes bounds the search.
        for (const auto& a : attributes)
            setProperty(element, *a.name, juce::String::fromUTF8(a.value));
        if (openElements.empty())
            root = element;
        else
            openElements.back().appendChild(element, nullptr);
        openElements.push_back(element);
    }

    void characters(const XML_Char*, int) {}

    void close() { openElements.pop_back(); }

    juce::ValueTree takeRoot() { return root; }

private:
    static void setProperty(juce::ValueTree& element, const juce::Identifier& name, const juce::String& value)
    {
        constexpr std::string_view binaryPrefix = "base64:";
        if (name.toString().startsWith(binaryPrefix.data()))
        {
            juce::MemoryBlock data;
            if (data.fromBase64Encoding(value))
            {
                element.setProperty(name.toString().substring(static_cast<int>(binaryPrefix.size())), data, nullptr);
                return;
            }
        }
        element.setProperty(name, value, nullptr);
    }

    std::vector<juce::ValueTree> openElements;
    juce::ValueTree root;
};

// Reads a document with expat into a builder, refusing it at the first thing beyond a limit.
// Names are looked up in the toolkit's program-wide pool once a document: a name new to the pool
// is a sorted insert that moves every name after it, so maxNames bounds those inserts.
template <typename Builder>
class Reader
{
public:
    // True when the document was read into the builder; false when it was refused.
    bool read(const unsigned char* bytes, std::size_t numBytes)
    {
        // UTF-8 whatever the declaration says: the bytes were checked as UTF-8 before.
        parser = XML_ParserCreate("UTF-8");
        if (parser == nullptr)
            return false;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, start, end);
        XML_SetCharacterDataHandler(parser, text);
        XML_SetStartDoctypeDeclHandler(parser, refuseDoctype);
        const bool parsed = XML_Parse(parser, reinterpret_cast<const char*>(bytes), static_cast<int>(numBytes),
                                      XML_TRUE)
                            == XML_STATUS_OK;
        XML_ParserFree(parser);
        return parsed && !refused;
    }

    Builder builder;

private:
    static void start(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Reader*>(self)->openElement(name, attributes);
    }

    static void end(void* self, const XML_Char*) { static_cast<Reader*>(self)->closeElement(); }

    static void text(void* self, const XML_Char* s, int length)
    {
        auto& reader = *static_cast<Reader*>(self);
        if (!reader.refused)
            reader.builder.characters(s, length);
    }

    static void refuseDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Reader*>(self)->refuse();
    }

    // Once refused, expat may still report an element it had already begun: nothing more is built.
    void openElement(const XML_Char* name, const XML_Char** attributes)
    {
        if (refused)
            return;
        const auto* tag = depth < maxDepth ? identifier(name) : nullptr;
        if (tag == nullptr || !takeAttributes(attributes))
        {
            refuse();
            return;
        }
        builder.open(*tag, attributeList);
        ++depth;
    }

    // The element's attributes into attributeList; false when there are more than maxAttributes
    // or one of their names is beyond maxNames.
    bool takeAttributes(const XML_Char** attributes)
    {
        attributeList.clear();
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
        {
            const auto* name = attributeList.size() < static_cast<std::size_t>(maxAttributes) ? identifier(a[0])
                                                                                             : nullptr;
            if (name == nullptr)
                return false;
            attributeList.push_back({ name, a[1] });
        }
        return true;
    }

    void closeElement()
    {
        if (refused)
            return;
        builder.close();
        --depth;
    }

    // The name as an identifier; null when it would be a name beyond maxNames.
    const juce::Identifier* identifier(const XML_Char* name)
    {
        key.assign(name);
        if (const auto known = names.find(key); known != names.end())
            return &known->second;
        if (names.size() == static_cast<std::size_t>(maxNames))
            return nullptr;
        return &names.emplace(key, juce::Identifier(juce::String::fromUTF8(name))).first->second;
    }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    XML_Parser parser = nullptr;
    std::unordered_map<std::string, juce::Identifier> names;
    std::string key;                      // the name being looked up, kept to reuse its storage
    std::vector<Attribute> attributeList; // the element being opened, kept to reuse its storage
    int depth = 0;
    bool refused = false;
};

bool isAcceptedText(const void* utf8, std::size_t numBytes)
{
    const auto* bytes = static_cast<const unsigned char*>(utf8);
    return bytes != nullptr && numBytes > 0 && numBytes <= maxDocumentBytes && isValidUtf8(bytes, numBytes);
}

// The file's contents, or nothing when it is missing, unreadable or larger than maxDocumentBytes.
std::optional<juce::MemoryBlock> readBytes(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(maxDocumentBytes))
        return std::nullopt;
    juce::MemoryBlock contents;
    // Read with a limit, in case the file grew since its size was taken.
    juce::FileInputStream in(file);
    if (!in.openedOk() || in.readIntoMemoryBlock(contents, static_cast<ssize_t>(maxDocumentBytes) + 1)
                              > maxDocumentBytes)
        return std::nullopt;
    return contents;
}

} // namespace

std::unique_ptr<juce::XmlElement> parse(const void* utf8, std::size_t numBytes)
{
    if (!isAcceptedText(utf8, numBytes))
        return nullptr;
    Reader<ElementBuilder> reader;
    return reader.read(static_cast<const unsigned char*>(utf8), numBytes) ? reader.builder.takeRoot() : nullptr;
}

juce::ValueTree parseTree(const void* utf8, std::size_t numBytes)
{
    if (!isAcceptedText(utf8, numBytes))
        return {};
    Reader<ValueTreeBuilder> reader;
    return reader.read(static_cast<const unsigned char*>(utf8), numBytes) ? reader.builder.takeRoot()
                                                                            : juce::ValueTree();
}

std::unique_ptr<juce::XmlElement> readFile(const juce::File& file)
{
    const auto contents = readBytes(file);
    return contents ? parse(contents->getData(), contents->getSize()) : nullptr;
}

juce::ValueTree readTreeFile(const juce::File& file)
{
    const auto contents = readBytes(file);
    return contents ? parseTree(contents->getData(), contents->getSize()) : juce::ValueTree();
}

} // namespace orx::safexml
