// The one reader of outside documents: every real document reads as the toolkit's own parser
// reads it, and nothing (processing instructions, comments, CDATA or document types anywhere,
// broken UTF-8, deep nesting, oversize) makes it hang, overflow or accept what it must refuse.

#include "ProcessorHarness.h"
#include "support/RunsWithin.h"

#include "factory/FactoryBank.h"
#include "processor/ControllerMap.h"
#include "processor/FactoryLoader.h"
#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
using namespace processor_testing;
using namespace std::chrono_literals;

// Every parse here is bounded: the toolkit's parser loops forever on some of these texts.
std::unique_ptr<juce::XmlElement> parse(const std::string& text, const char* what = "a parse")
{
    std::unique_ptr<juce::XmlElement> result;
    testing_support::runsWithin(5s, what, [&] { result = orx::safexml::parse(text.data(), text.size()); });
    return result;
}

juce::ValueTree treeOf(const juce::XmlElement* xml) { return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree(); }

std::string soundFileText(const juce::ValueTree& sound) { return sound.toXmlString().toStdString(); }

// The element structure and attributes, without text: what the readers look at.
bool sameElements(const juce::ValueTree& a, const juce::ValueTree& b) { return a.isEquivalentTo(b); }

TEST(SafeXml, ReadsEveryRealDocumentAsTheToolkitsParserDoes)
{
    std::vector<std::pair<juce::String, std::string>> documents;

    // Every factory sound as a sound file (CR LF, wrapped attributes, declaration).
    for (const auto& preset : orx::factoryBank())
        documents.emplace_back(preset.name, soundFileText(orx::factorySoundDocument(preset)));

    // A user's sound whose name and category need escaping, and the state on one line.
    Harness h;
    h.proc->soundName = "Pad & <Lead> \"quoted\" 'single' \xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\ttab\nline";
    h.proc->soundCategory = juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac");
    h.proc->storeMemory(7);
    documents.emplace_back("escaped sound", soundFileText(h.proc->captureSoundState()));
    juce::MemoryBlock state;
    h.proc->getStateInformation(state);
    documents.emplace_back("state", std::string(static_cast<const char*>(state.getData()) + 8, state.getSize() - 9));

    // A controller file with a row of each kind.
    h.proc->ccMap[5].store(1000 + orx::paramIndex("cutoff"));
    h.proc->noteMap[60].store(3);
    h.proc->pcMap[2047].store(101);
    h.proc->saveControllerMap();
    documents.emplace_back("controller file", orx::OrnivaProcessor::controllerFile().loadFileAsString().toStdString());
    h.proc->clearControllerMap();

    for (const auto& [name, text] : documents)
    {
        const auto ours = parse(text);
        ASSERT_NE(ours, nullptr) << name;
        const auto toolkits = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
        ASSERT_NE(toolkits, nullptr) << name;
        EXPECT_TRUE(sameElements(treeOf(ours.get()), treeOf(toolkits.get()))) << name;
        EXPECT_EQ(orx::safexml::parseTree(text.data(), text.size()).toXmlString(), treeOf(toolkits.get()).toXmlString())
            << name;
    }
    const auto escaped = treeOf(parse(documents[documents.size() - 3].second).get());
    EXPECT_EQ(escaped.getProperty("name").toString(), h.proc->soundName);
    EXPECT_EQ(escaped.getProperty("category").toString(), h.proc->soundCategory);
}

// The shapes that hang the toolkit's parser are well-formed: they read, text and all, at once.
TEST(SafeXml, AProcessingInstructionBeforeTextNeitherHangsNorHidesTheText)
{
    for (const std::string text : { "<R><?x?>G</R>", "<R> <?x?>G</R>", "<R><?x?><?y z?>G<?w?></R>",
                                    "<R><?x?>G<S/><?x?>H</R>" })
    {
        const auto xml = parse(text, text.c_str());
        ASSERT_NE(xml, nullptr) << text;
        EXPECT_EQ(xml->getTagName(), "R");
        EXPECT_TRUE(xml->getAllSubText().trim().startsWith("G")) << text;
    }
}

// Processing instructions, comments, CDATA and document types followed by text, between every two
// tags of a real sound file: none hangs; a document type is always refused; whatever is read has
// the same elements and attributes.
TEST(SafeXml, ConstructsFollowedByTextAtEveryPositionOfARealDocument)
{
    Harness h;
    const auto original = soundFileText(h.proc->captureSoundState());
    const auto originalTree = treeOf(parse(original).get());
    ASSERT_TRUE(originalTree.isValid());

    struct Construct
    {
        const char* text;
        bool alwaysRefused;
    };
    const Construct constructs[] = {
        { "<?x y?>G", false }, { "<?x?>", false }, { "<!--c-->G", false },
        { "<![CDATA[<z>]]>G", false }, { "<!DOCTYPE SOUND>G", true }, { "<!DOCTYPE SOUND [<!ENTITY a \"b\">]>", true },
    };
    int positions = 0, read = 0;
    testing_support::runsWithin(20s, "every construct at every position", [&] {
        for (size_t at = original.find('>'); at != std::string::npos; at = original.find('>', at + 1))
            for (const auto& c : constructs)
            {
                const auto text = original.substr(0, at + 1) + c.text + original.substr(at + 1);
                const auto xml = orx::safexml::parse(text.data(), text.size());
                ++positions;
                if (xml == nullptr)
                    continue;
                ++read;
                EXPECT_FALSE(c.alwaysRefused) << c.text << " after byte " << at;
                EXPECT_TRUE(sameElements(treeOf(xml.get()), originalTree)) << c.text << " after byte " << at;
            }
    });
    EXPECT_GT(positions, 400);
    EXPECT_GT(read, positions / 2); // inside the root element the first four are plain XML
}

TEST(SafeXml, RefusesTextThatIsNotUtf8)
{
    const std::string invalid[] = {
        "\x80",             // a continuation byte alone
        "\xbf",
        "\xc0\x80",         // overlong forms
        "\xc1\xbf",
        "\xe0\x80\x80",
        "\xf0\x80\x80\x80",
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xfe", "\xff",
        "\xc3",             // sequences cut short by the next character
        "\xe2\x82",
        "\xf0\x9d\x84",
        "\xc3\x28",
    };
    for (const auto& bytes : invalid)
    {
        const std::string places[] = {
            "<SOUND name=\"a" + bytes + "b\"/>",          // in an attribute
            "<SOUND>" + bytes + "</SOUND>",               // in text
            "<SOUND/>" + bytes,                           // after the document
            "<SOUND name=\"a\"/><!--" + bytes + "-->",    // in a comment
            "<SOUND name=\"a" + bytes,                    // at the very end
        };
        for (const auto& text : places)
            EXPECT_EQ(parse(text), nullptr) << juce::String::toHexString(text.data(), static_cast<int>(text.size()));
    }
    // Valid multi-byte characters, a byte order mark and a declaration naming another encoding
    // read as UTF-8.
    const auto xml = parse("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S n=\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\"/>");
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("n"), juce::String::fromUTF8("\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"));
}

TEST(SafeXml, RefusesNestingDeeperThanTheLimit)
{
    const auto nested = [](int depth, bool closed) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        if (closed)
            for (int i = 0; i < depth; ++i)
                text += "</a>";
        return text;
    };
    struct Case
    {
        int depth;
        bool closed;
        bool read;
    };
    const Case cases[] = {
        { 5, true, true },
        { orx::safexml::maxDepth, true, true },
        { orx::safexml::maxDepth + 1, true, false },
        { 50000, true, false },   // overflows the toolkit parser's stack
        { 500000, false, false }, // 1.5 MB of opening tags
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(nested(c.depth, c.closed), "deep nesting") != nullptr, c.read) << c.depth;
}

// Both forms of a document, the element tree and the value tree, are refused alike.
TEST(SafeXml, RefusesMoreAttributesOnAnElementOrMoreNamesThanTheLimits)
{
    const auto attributes = [](int count, int firstName = 0) {
        std::string text;
        for (int k = firstName; k < firstName + count; ++k)
            text += " a" + std::to_string(k) + "=\"1\"";
        return text;
    };
    // The root "r" and further names: elements e0, e1... or attributes a0, a1... of elements "e".
    const auto named = [](int names, bool asElements) {
        std::string text = "<r>";
        for (int k = 0; k < names - (asElements ? 1 : 2); ++k)
            text += asElements ? "<e" + std::to_string(k) + "/>" : "<e a" + std::to_string(k) + "=\"\"/>";
        return text + "</r>";
    };
    using orx::safexml::maxAttributes, orx::safexml::maxNames;
    struct Case
    {
        const char* what;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        { "attributes up to the limit", "<r" + attributes(maxAttributes) + "/>", true },
        { "one attribute more", "<r" + attributes(maxAttributes + 1) + "/>", false },
        { "one more on a later element", "<r><s/><s" + attributes(maxAttributes + 1) + "/></r>", false },
        { "the limit on every element", "<r" + attributes(maxAttributes) + "><s" + attributes(maxAttributes) + "/></r>",
          true },
        { "element names up to the limit", named(maxNames, true), true },
        { "one element name more", named(maxNames + 1, true), false },
        { "attribute names up to the limit", named(maxNames, false), true },
        { "one attribute name more", named(maxNames + 1, false), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(parse(c.text, c.what) != nullptr, c.read) << c.what;
        EXPECT_EQ(orx::safexml::parseTree(c.text.data(), c.text.size()).isValid(), c.read) << c.what;
    }
}

// The value tree is what ValueTree::fromXml makes of the element tree: attributes in their order,
// binary ones decoded, text left out, children in order.
TEST(SafeXml, ReadsTheValueTreeThatTheToolkitConvertsTheElementsInto)
{
    const juce::MemoryBlock threeBytes("\x01\x02\x03", 3);
    const std::string documents[] = {
        R"(<SOUND b="2" a="1" c="&amp;"><PARAMS x="1"/><SEQ><STEP i="0"/><STEP i="1"/></SEQ><CHORD/></SOUND>)",
        "<r>text<a/>more text<b>inner</b>\n</r>",
        "<r base64:data=\"" + threeBytes.toBase64Encoding().toStdString() + R"(" base64:bad="!!" plain="x"/>)",
        "<r><a><b><c/></b></a><d/></r>",
    };
    for (const auto& text : documents)
    {
        const auto tree = orx::safexml::parseTree(text.data(), text.size());
        ASSERT_TRUE(tree.isValid()) << text;
        EXPECT_EQ(tree.toXmlString(), treeOf(parse(text).get()).toXmlString()) << text;
    }
    const std::string binary = documents[2];
    const auto tree = orx::safexml::parseTree(binary.data(), binary.size());
    ASSERT_NE(tree.getProperty("data").getBinaryData(), nullptr);
    EXPECT_EQ(*tree.getProperty("data").getBinaryData(), threeBytes);
    EXPECT_EQ(tree.getProperty("base64:bad").toString(), "!!");
}

TEST(SafeXml, RefusesWhatIsNotOneWellFormedDocumentWithinTheSizeCap)
{
    const auto padded = [](size_t total) {
        const std::string head = "<a>", tail = "</a>";
        return head + std::string(total - head.size() - tail.size(), ' ') + tail;
    };
    struct Case
    {
        const char* what;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        { "exactly the cap", padded(orx::safexml::maxDocumentBytes), true },
        { "a byte over the cap", padded(orx::safexml::maxDocumentBytes + 1), false },
        { "empty", "", false },
        { "a zero byte", std::string("<a>\0</a>", 8), false },
        { "two roots", "<a/><b/>", false },
        { "unclosed", "<a><b></a>", false },
        { "an unknown entity", "<a n=\"&nbsp;\"/>", false },
        { "a reference to character 0", "<a n=\"&#0;\"/>", false },
        { "an external entity", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", false },
        { "a document type alone", "<!DOCTYPE a><a/>", false },
        { "predefined entities and references", "<a n=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#10;\"/>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text, c.what) != nullptr, c.read) << c.what;
    EXPECT_EQ(parse(cases[10].text)->getStringAttribute("n"), "&<>\"'AB\n");
}

TEST(SafeXml, ReadsAFileWithinTheCapOnly)
{
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("safexml-test.xml");
    const auto readsBothWays = [&file] {
        const bool asElements = orx::safexml::readFile(file) != nullptr;
        EXPECT_EQ(orx::safexml::readTreeFile(file).isValid(), asElements);
        return asElements;
    };
    file.replaceWithText("<SOUND name=\"x\"/>");
    EXPECT_TRUE(readsBothWays());
    EXPECT_EQ(orx::safexml::readTreeFile(file).getProperty("name").toString(), "x");
    juce::MemoryBlock big(orx::safexml::maxDocumentBytes + 1, true);
    file.replaceWithData(big.getData(), big.getSize());
    EXPECT_FALSE(readsBothWays());
    file.deleteFile();
    EXPECT_FALSE(readsBothWays());
    const auto folder = file.getParentDirectory();
    EXPECT_EQ(orx::safexml::readFile(folder), nullptr);
    EXPECT_FALSE(orx::safexml::readTreeFile(folder).isValid());
}

} // namespace
