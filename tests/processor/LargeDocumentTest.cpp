// The slowest documents the size cap lets through, through every reader of outside documents: a
// sound file, the plug-in state, a memory bank and the controller file. Each shape fills the cap
// at the place its reader walks (the steps of a sound, the memories of a state or a bank, the rows
// of the controller file). Reading is linear in the document, so each takes a fraction of a
// second; a cost that grows faster (with the attributes of an element, the depth, the names) takes
// minutes at this size, and fails here instead of stalling the suite.

#include "ProcessorHarness.h"
#include "support/RunsWithin.h"

#include "editor/MemoryBankFile.h"
#include "processor/ControllerMap.h"
#include "processor/PluginState.h"
#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

namespace
{
using namespace processor_testing;
using namespace std::chrono_literals;
namespace safexml = orx::safexml;

// A linear read of the cap takes well under a second on an idle machine and a few seconds on one
// loaded many times over; the costs that grow faster take minutes at this size.
constexpr auto readLimit = 30s;

// Where a reader walks: the text around the rows it reads, and the row it expects.
struct Reader
{
    enum Kind { soundFile, state, memoryBank, controllerFile } kind;
    const char* name;
    std::string head, tail;
    int rowDepth;             // elements open around a row
    std::string tag;          // a row's element
    std::string number;       // a row's attribute that the reader reads as a number
    std::string otherAttributes;
};

const Reader readers[] = {
    { Reader::soundFile, "sound file", R"(<SOUND name="Big" category="USER" format="1"><SEQ>)", "</SEQ></SOUND>", 2,
      "STEP", "semis", R"( i="3" vel="0.5" gate="0.5" rest="0" tie="0")" },
    { Reader::state, "state", R"(<ORNIVAX version="1" memory="3" factory="-1"><MEMORIES>)", "</MEMORIES></ORNIVAX>",
      2, "SOUND", "slot", R"( name="Row")" },
    { Reader::memoryBank, "memory bank", "<MEMORIES>", "</MEMORIES>", 1, "SOUND", "slot", R"( name="Row")" },
    { Reader::controllerFile, "controller file", "<CONTROLLER>", "</CONTROLLER>", 1, "MAP", "num",
      R"( type="cc" ch="1" param="cutoff")" },
};

// A document shape: its rows, and whether the limits let it through.
struct Shape
{
    const char* name;
    std::function<std::string(const Reader&, int index)> row;
    bool withinLimits;
};

std::string openRow(const Reader& r, const std::string& number = "3")
{
    return "<" + r.tag + " " + r.number + "=\"" + number + "\"" + r.otherAttributes;
}

// Attributes named n<first>, n<first + 1>... : count of them, or as many as fill bytes.
std::string extraAttributes(int first, int count, std::size_t bytes = safexml::maxDocumentBytes)
{
    std::string text;
    for (int k = first; k < first + count; ++k)
    {
        const auto attribute = " n" + std::to_string(k) + "=\"\"";
        if (text.size() + attribute.size() > bytes)
            break;
        text += attribute;
    }
    return text;
}

// The attributes of openRow.
int rowAttributes(const Reader& r)
{
    return 1 + static_cast<int>(std::count(r.otherAttributes.begin(), r.otherAttributes.end(), '='));
}

// Room enough for the names of every envelope and row above.
constexpr int namesOfTheEnvelope = 32;

const Shape shapes[] = {
    { "every row with a full attribute list",
      [](const Reader& r, int) {
          return openRow(r) + extraAttributes(0, safexml::maxAttributes - rowAttributes(r)) + "/>";
      },
      true },
    { "every row nested to the depth limit",
      [](const Reader& r, int) {
          const int inner = safexml::maxDepth - r.rowDepth - 1;
          std::string text = openRow(r) + ">";
          for (int k = 0; k < inner; ++k)
              text += "<a>";
          for (int k = 0; k < inner; ++k)
              text += "</a>";
          return text + "</" + r.tag + ">";
      },
      true },
    { "small rows", [](const Reader& r, int) { return openRow(r) + "/>"; }, true },
    { "text around every row", [](const Reader& r, int) { return "text" + openRow(r) + "/>"; }, true },
    { "every name the limit allows",
      [](const Reader& r, int index) {
          return openRow(r) + extraAttributes(index % (safexml::maxNames - namesOfTheEnvelope), 1) + "/>";
      },
      true },
    { "one long number",
      [](const Reader& r, int index) {
          return index == 0 ? openRow(r, std::string(safexml::maxDocumentBytes - 200, '0') + "3") + "/>" : "";
      },
      true },
    { "one long text",
      [](const Reader& r, int index) {
          return index == 0 ? openRow(r) + ">" + std::string(safexml::maxDocumentBytes - 200, 'x') + "</" + r.tag + ">"
                            : "";
      },
      true },
    // Beyond a limit: the cost is what the parser does before it reaches the limit.
    { "one row with every attribute the cap holds",
      [](const Reader& r, int index) {
          constexpr auto room = safexml::maxDocumentBytes - 200;
          return index == 0 ? openRow(r) + extraAttributes(0, safexml::maxDocumentBytes, room) + "/>" : "";
      },
      false },
    { "a new name on every row",
      [](const Reader& r, int index) { return openRow(r) + extraAttributes(index, 1) + "/>"; }, false },
    { "nesting past the limit", [](const Reader&, int) { return std::string("<a>"); }, false },
};

// The reader's envelope filled with rows up to the size cap (a row that is empty ends it).
std::string document(const Reader& r, const Shape& shape)
{
    std::string text = r.head;
    for (int index = 0;; ++index)
    {
        const auto row = shape.row(r, index);
        if (row.empty() || text.size() + row.size() + r.tail.size() > safexml::maxDocumentBytes)
            break;
        text += row;
    }
    return text + r.tail;
}

class LargeDocument : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    const Reader& reader() const { return readers[std::get<0>(GetParam())]; }
    const Shape& shape() const { return shapes[std::get<1>(GetParam())]; }

    // Hands the document to the reader as it arrives there: in a file, or as a state blob.
    void read(const std::string& text, const juce::File& file)
    {
        switch (reader().kind)
        {
        case Reader::soundFile:
            h.proc->loadSoundFile(file);
            break;
        case Reader::state:
        {
            const auto blob = wrappedState(text);
            h.proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
            break;
        }
        case Reader::memoryBank:
            orx::bankfile::read(file, h.proc->memories);
            break;
        case Reader::controllerFile:
            controllers.read(file);
            break;
        }
    }

    Harness h;
    std::atomic<int> learnTarget { -1 }, learnEvent { -1 }, lastLearnTarget { -1 }, lastCcParam { -1 };
    std::atomic<int> pendingSlot { -1 }, pendingStep { 0 };
    std::atomic<juce::uint32> learnStartMs { 0 };
    orx::ControllerMap controllers { { learnTarget, learnEvent, learnStartMs, lastLearnTarget, lastCcParam,
                                       pendingSlot, pendingStep } };
};

TEST_P(LargeDocument, ReadsInBoundedTime)
{
    const auto text = document(reader(), shape());
    ASSERT_GT(text.size(), safexml::maxDocumentBytes * 99 / 100);
    // A shape meant to be read must be: a refusal would take no time and prove nothing.
    testing_support::runsWithin(readLimit, "the safe reader", [&] {
        EXPECT_EQ(safexml::parseTree(text.data(), text.size()).isValid(), shape().withinLimits);
    });
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("document.xml");
    ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
    testing_support::runsWithin(readLimit, reader().name, [&] { read(text, file); });
}

INSTANTIATE_TEST_SUITE_P(EveryReaderAndShape, LargeDocument,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(readers))),
                                            ::testing::Range(0, static_cast<int>(std::size(shapes)))),
                         [](const auto& info) {
                             const auto name = juce::String(readers[std::get<0>(info.param)].name) + " "
                                               + shapes[std::get<1>(info.param)].name;
                             return name.toUpperCase().retainCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZ ")
                                 .replaceCharacter(' ', '_')
                                 .toStdString();
                         });

} // namespace
