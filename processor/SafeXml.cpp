#include "processor/SafeXml.h"

#include <expat.h>

#include <string>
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

// Builds the toolkit's element tree from expat's callbacks, without recursion. Each open element
// keeps its children in a list until it closes, and then takes them in one pass (the toolkit's
// tree appends in linear time only from its own parser).
class TreeBuilder
{
public:
    explicit TreeBuilder(XML_Parser p) : parser(p) {}

    static void start(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*>(self)->openElement(name, attributes);
    }

    static void end(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->closeElement(); }

    static void text(void* self, const XML_Char* s, int length)
    {
        auto& builder = *static_cast<TreeBuilder*>(self);
        if (!builder.refused)
            builder.pendingText.append(s, static_cast<std::size_t>(length));
    }

    static void refuseDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*>(self)->refuse();
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move(root); }

private:
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // Once refused, expat may still report an element it had already begun: nothing more is built.
    void openElement(const XML_Char* name, const XML_Char** attributes)
    {
        if (refused)
            return;
        if (static_cast<int>(open.size()) >= maxDepth)
        {
            refuse();
            return;
        }
        flushText();
        auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(name));
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
            element->setAttribute(juce::Identifier(juce::String::fromUTF8(a[0])), juce::String::fromUTF8(a[1]));
        open.push_back({ std::move(element), {} });
    }

    void closeElement()
    {
        if (refused || open.empty())
            return;
        flushText();
        Open closing = std::move(open.back());
        open.pop_back();
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement(child->release());
        if (open.empty())
            root = std::move(closing.element);
        else
            open.back().children.push_back(std::move(closing.element));
    }

    // Text between two tags becomes one text element, unless it is only white space.
    void flushText()
    {
        const bool hasContent = pendingText.find_first_not_of(" \t\r\n") != std::string::npos;
        if (hasContent && !open.empty())
            open.back().children.emplace_back(
                juce::XmlElement::createTextElement(juce::String::fromUTF8(pendingText.data(),
                                                                           static_cast<int>(pendingText.size()))));
        pendingText.clear();
    }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    XML_Parser parser;
    std::vector<Open> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    bool refused = false;
};

} // namespace

std::unique_ptr<juce::XmlElement> parse(const void* utf8, std::size_t numBytes)
{
    const auto* bytes = static_cast<const unsigned char*>(utf8);
    if (bytes == nullptr || numBytes == 0 || numBytes > maxDocumentBytes || !isValidUtf8(bytes, numBytes))
        return nullptr;

    // UTF-8 whatever the declaration says: the bytes were checked as UTF-8 above.
    const XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
        return nullptr;
    TreeBuilder builder(parser);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, TreeBuilder::start, TreeBuilder::end);
    XML_SetCharacterDataHandler(parser, TreeBuilder::text);
    XML_SetStartDoctypeDeclHandler(parser, TreeBuilder::refuseDoctype);

    const bool parsed = XML_Parse(parser, reinterpret_cast<const char*>(bytes), static_cast<int>(numBytes), XML_TRUE)
                        == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed ? builder.takeRoot() : nullptr;
}

std::unique_ptr<juce::XmlElement> readFile(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(maxDocumentBytes))
        return nullptr;
    juce::MemoryBlock contents;
    // Read with a limit, in case the file grew since its size was taken.
    juce::FileInputStream in(file);
    if (!in.openedOk() || in.readIntoMemoryBlock(contents, static_cast<ssize_t>(maxDocumentBytes) + 1)
                              > maxDocumentBytes)
        return nullptr;
    return parse(contents.getData(), contents.getSize());
}

} // namespace orx::safexml
