/*
 * Checks how the sound memories are exported to an XML bank file and merged back from one.
 * target() settles the file name, make() builds the tree, write() puts it on disk and read()
 * changes a bank that the caller passes in. read() returns an optional count: no value means the
 * file was refused, while 0 means a bank in which nothing was usable, and in both cases the bank
 * stays as it was. The fixture picks a temporary folder name without creating the folder, so tests
 * that need it on disk create it themselves.
 */
#include "editor/MemoryBankFile.h"
#include "processor/SoundDocument.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace bankfile = orx::bankfile;

// A small sound document of the kind a memory stores: typed properties and three children.
juce::ValueTree sound(const juce::String& name, double cutoff)
{
    // The properties go in as name, category, format, and the bank test checks them by position,
    // so a new one here shifts the index it expects for "slot".
    juce::ValueTree doc("SOUND");
    doc.setProperty("name", name, nullptr);
    doc.setProperty("category", "PAD", nullptr);
    doc.setProperty("format", 1, nullptr);
    juce::ValueTree params("PARAMS");
    params.setProperty("cutoff", cutoff, nullptr);
    doc.appendChild(params, nullptr);
    juce::ValueTree seq("SEQ");
    juce::ValueTree step("STEP");
    step.setProperty("i", 0, nullptr);
    step.setProperty("semis", 7, nullptr);
    seq.appendChild(step, nullptr);
    doc.appendChild(seq, nullptr);
    juce::ValueTree chord("CHORD");
    chord.setProperty("intervals", "0 7 12", nullptr);
    doc.appendChild(chord, nullptr);
    return doc;
}

// A memory as the plug-in keeps one: its document whole, in the plug-in's own shape.
orx::MemorySlot memory(const juce::String& name, double cutoff)
{
    // The name ends up in two places, beside the document and inside it. remake() runs here so
    // that expected and imported documents have the same shape when compared.
    return { name, orx::sounddoc::remake(sound(name, cutoff)) };
}

class MemoryBankFileTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so a broken test leaves no folder behind.
    void TearDown() override { folder.deleteRecursively(); }

    // A file holding exactly these bytes.
    juce::File file(const juce::String& name, const std::string& bytes) const
    {
        const auto f = folder.getChildFile(name);
        // Written by pointer and length with no text conversion, so bytes that are not valid UTF-8
        // reach the file unchanged.
        f.replaceWithData(bytes.data(), bytes.size());
        return f;
    }

    // Memories M1..M16 each holding a sound named after its slot.
    static orx::MemoryBank filled()
    {
        orx::MemoryBank bank;
        // Names count from 1 and slots from 0: slot 0 holds "Old 1" with cutoff 100, slot 15 "Old
        // 16" with 115. Since all sixteen differ, a sound landing in the wrong slot is noticed.
        for (int i = 0; i < orx::numMemories; ++i)
            bank[static_cast<size_t>(i)] = memory("Old " + juce::String(i + 1), 100.0 + i);
        return bank;
    }

    // Compares names and whole trees by content, so two banks built separately by filled() count
    // as the same.
    static bool same(const orx::MemoryBank& a, const orx::MemoryBank& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || !a[i].state.isEquivalentTo(b[i].state))
                return false;
        return true;
    }

    // Chooses a path that does not exist yet, which keeps runs apart and makes the recursive
    // delete hit nothing but this test's files.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("bank", "");
};

TEST_F(MemoryBankFileTest, TargetForcesTheBankExtension)
{
    // Only the part after the last dot is replaced: "my.bank.v2" keeps "my.bank" and loses "v2".
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        { "x", "x.ornivabank" },
        { "x.xml", "x.ornivabank" },
        { "x.ornivabank", "x.ornivabank" },
        { "my.bank.v2", "my.bank.ornivabank" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankfile::target(folder.getChildFile(c.chosen)), folder.getChildFile(c.written)) << c.chosen;
}

TEST_F(MemoryBankFileTest, BankHoldsCopiesOfTheFilledMemoriesWithTheirSlots)
{
    orx::MemoryBank memories;
    // Slots 3 and 7 leave gaps, so a child's position in the bank (0 and 1) differs from its slot
    // and the two cannot be mixed up unnoticed.
    memories[3] = memory("Four", 400.0);
    memories[7] = memory("Eight", 800.0);
    const auto before = memories;

    const auto bank = bankfile::make(memories);
    ASSERT_TRUE(bank.hasType("MEMORIES"));
    EXPECT_EQ(bank.getNumProperties(), 0);
    ASSERT_EQ(bank.getNumChildren(), 2);
    const struct
    {
        int slot;
        const char* name;
    } expected[] = { { 3, "Four" }, { 7, "Eight" } };
    for (int k = 0; k < 2; ++k)
    {
        const auto child = bank.getChild(k);
        // Hides the helper function of the same name within this loop.
        const auto& memory = memories[static_cast<size_t>(expected[k].slot)];
        // The document's own attributes in its order, then the slot.
        ASSERT_EQ(child.getNumProperties(), 4);
        EXPECT_EQ(child.getPropertyName(0).toString(), "name");
        EXPECT_EQ(child.getPropertyName(1).toString(), "category");
        EXPECT_EQ(child.getPropertyName(2).toString(), "format");
        EXPECT_EQ(child.getPropertyName(3).toString(), "slot");
        EXPECT_EQ(static_cast<int>(child["slot"]), expected[k].slot);
        EXPECT_EQ(child["name"].toString(), expected[k].name);
        ASSERT_EQ(child.getNumChildren(), 3);
        // The nested documents must come through whole; only the outer element gains an attribute.
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(child.getChild(c).isEquivalentTo(memory.state.getChild(c)));
    }
    // The memories themselves gained no "slot".
    EXPECT_TRUE(same(memories, before));
    EXPECT_FALSE(memories[3].state.hasProperty("slot"));

    // With no memory filled the root is still made, just without children.
    EXPECT_EQ(bankfile::make(orx::MemoryBank {}).getNumChildren(), 0);
}

TEST_F(MemoryBankFileTest, WritesTheToolkitsXmlTextForm)
{
    orx::MemoryBank memories;
    memories[0] = memory("One", 1200.0);
    const auto f = folder.getChildFile("b.ornivabank");
    // The folder has to exist before the bank is written into it.
    folder.createDirectory();
    ASSERT_TRUE(bankfile::write(memories, f).ok());

    const auto text = f.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MEMORIES>\r\n")) << text;
    EXPECT_TRUE(text.contains("slot=\"0\"")) << text;
    // A blank line here reads CR LF CR LF, so two LFs next to each other would betray a line
    // without its CR.
    EXPECT_FALSE(text.contains("\n\n")); // every line ends in CR LF

    // Byte for byte what the toolkit's own file write gives, as banks exported before hold.
    const auto toolkits = folder.getChildFile("toolkit.ornivabank");
    // Compared as raw bytes, because loading both as text could hide a difference in encoding or
    // line ends.
    ASSERT_TRUE(bankfile::make(memories).createXml()->writeTo(toolkits));
    juce::MemoryBlock written, expected;
    ASSERT_TRUE(f.loadFileAsData(written) && toolkits.loadFileAsData(expected));
    EXPECT_EQ(written, expected);

    // Overwrites the same file with an empty bank, whose root closes itself.
    ASSERT_TRUE(bankfile::write(orx::MemoryBank {}, f).ok());
    EXPECT_TRUE(f.loadFileAsString().endsWith("<MEMORIES/>\r\n")) << f.loadFileAsString();

    // Through a link the file it points to is replaced, and the link stays.
    const auto link = folder.getChildFile("link.ornivabank");
    ASSERT_TRUE(f.createSymbolicLink(link, true));
    // The file holds the empty bank at this point, so finding the earlier text in it again proves
    // that the write went through the link.
    ASSERT_TRUE(bankfile::write(memories, link).ok());
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(f.loadFileAsString(), text);

    // A folder cannot be written over, and the failure says why.
    const auto refused = bankfile::write(memories, folder);
    // The system's error number is passed on as it is, and its message text appears within the
    // failure.
    EXPECT_EQ(refused.error, EISDIR);
    EXPECT_TRUE(refused.failure.contains(std::strerror(EISDIR))) << refused.failure;
}

TEST_F(MemoryBankFileTest, RefusesWhatIsNotABankAndChangesNothing)
{
    folder.createDirectory();
    // The two entity cases point at this file. Both banks must be refused whole, not read with the
    // name filled in from its text.
    const auto secret = file("secret.txt", "SECRET");
    const auto dtd = file("evil.dtd", ("<!ENTITY secret SYSTEM \"" + secret.getFullPathName() + "\">").toStdString());
    // A good child on its own: slot 2 is in range and the type is right. When a bank containing it
    // is refused, the cause lies in what surrounds it.
    const juce::String oneSound = "<SOUND slot=\"2\" name=\"New\"/>";

    // For the nested case, oneSound loses its closing "/>" so that it can hold 100000 opened
    // elements; that depth has to end in a refusal, not a crash. The last case has slots 16 and
    // -1, both outside 0..15, a missing slot, and a good slot on the wrong element type. Its root
    // is right, so it still counts as a bank, with 0 taken.
    const struct
    {
        const char* what;
        std::string bytes;
        bool counted; // read as a bank (with nothing taken) rather than refused
    } cases[] = {
        { "empty", "", false },
        { "not XML", "just some words", false },
        { "a sound file", "<SOUND name=\"x\" category=\"PAD\" format=\"1\"/>", false },
        { "a lower-case root", ("<memories>" + oneSound + "</memories>").toStdString(), false },
        { "a doctype pulling in a file",
          ("<!DOCTYPE MEMORIES SYSTEM \"" + dtd.getFullPathName()
           + "\"><MEMORIES><SOUND slot=\"2\" name=\"&secret;\"/></MEMORIES>")
              .toStdString(),
          false },
        { "an internal entity reading a file",
          ("<!DOCTYPE MEMORIES [<!ENTITY secret SYSTEM \"" + secret.getFullPathName()
           + "\">]><MEMORIES><SOUND slot=\"2\" name=\"&secret;\"/></MEMORIES>")
              .toStdString(),
          false },
        { "not UTF-8", "<MEMORIES><SOUND slot=\"2\" name=\"\xff\xfe\"/></MEMORIES>", false },
        { "nested past any bank",
          ("<MEMORIES>" + oneSound.dropLastCharacters(2) + ">" + juce::String::repeatedString("<a>", 100000)
           + "</SOUND></MEMORIES>")
              .toStdString(),
          false },
        { "only bad slots",
          "<MEMORIES><SOUND slot=\"16\" name=\"a\"/><SOUND slot=\"-1\" name=\"b\"/><SOUND name=\"c\"/>"
          "<STEP slot=\"2\" name=\"d\"/></MEMORIES>",
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Filled anew for each case, so that a change made by one cannot carry over into the next.
        auto memories = filled();
        const auto taken = bankfile::read(file("in.ornivabank", c.bytes), memories);
        EXPECT_EQ(taken.has_value(), c.counted);
        if (taken.has_value())
            EXPECT_EQ(*taken, 0);
        EXPECT_TRUE(same(memories, filled()));
    }

    auto memories = filled();
    // A path with no file and a path that is a folder are refused in the same way as bad content.
    EXPECT_FALSE(bankfile::read(folder.getChildFile("missing.ornivabank"), memories).has_value());
    EXPECT_FALSE(bankfile::read(folder, memories).has_value());

    // Over 4 MiB: refused before it is parsed, however valid.
    juce::String big = "<MEMORIES>" + oneSound;
    // The comment is 16 characters long, so 16 * 300 * 1024 = 4,915,200 bytes, above the limit of
    // 4,194,304. Comments add nothing to the bank, which leaves size as the reason for the
    // refusal.
    big += juce::String::repeatedString("<!-- padding -->", 300 * 1024);
    big += "</MEMORIES>";
    EXPECT_FALSE(bankfile::read(file("big.ornivabank", big.toStdString()), memories).has_value());
    EXPECT_TRUE(same(memories, filled()));
}

TEST_F(MemoryBankFileTest, ImportReplacesOnlyTheNamedSlots)
{
    folder.createDirectory();
    const struct
    {
        const char* what;
        const char* children;
        // The slots expected to differ from filled() afterwards; an empty list means that the bank
        // is read but nothing is taken. For example, 4294967299 is 2^32 + 3 and would become 3 if
        // cut to 32 bits, yet it must be dropped, while "3.9" does give slot 3.
        std::vector<std::pair<int, const char*>> changed; // slot, name
    } cases[] = {
        { "slots 3 and 7", R"(<SOUND slot="3" name="Four"/><SOUND slot="7" name="Eight"/>)",
          { { 3, "Four" }, { 7, "Eight" } } },
        { "a later duplicate wins", R"(<SOUND slot="5" name="First"/><SOUND slot="5" name="Second"/>)",
          { { 5, "Second" } } },
        { "bad children beside good ones",
          R"(<SOUND slot="16" name="x"/><CHORD slot="1" name="y"/><SOUND slot="15" name="Last"/>)",
          { { 15, "Last" } } },
        // Slots read as the plug-in state reads them: a decimal number truncated toward zero, or
        // nothing (the toolkit's conversion put these four into M4, M8, M4 and M1).
        { "slots that are not numbers 0..15",
          R"(<SOUND slot="4294967299" name="Wraps"/><SOUND slot=" 7abc" name="Letters after"/>)"
          R"(<SOUND slot="abc" name="Letters"/>)",
          {} },
        { "a fraction", R"(<SOUND slot="3.9" name="Fraction"/>)", { { 3, "Fraction" } } },
        { "a sign, a leading zero, white space",
          R"(<SOUND slot="+1" name="Sign"/><SOUND slot="07" name="Zero"/><SOUND slot=" 9 " name="Blank"/>)",
          { { 1, "Sign" }, { 7, "Zero" }, { 9, "Blank" } } },
        { "no name", R"(<SOUND slot="9"/>)", { { 9, "" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto memories = filled();
        const auto taken =
            bankfile::read(file("in.ornivabank", std::string("<MEMORIES>") + c.children + "</MEMORIES>"), memories);
        ASSERT_TRUE(taken.has_value());

        // Starts from the old bank and takes over each changed slot once its name, type and mark
        // have been checked. The comparison at the end then proves that the remaining slots were
        // left alone.
        auto expected = filled();
        for (const auto& [slot, name] : c.changed)
        {
            const auto& m = memories[static_cast<size_t>(slot)];
            // A child without a name attribute still replaces its slot, and the name becomes
            // empty.
            EXPECT_EQ(m.name, name);
            EXPECT_TRUE(m.state.hasType("SOUND"));
            EXPECT_EQ(static_cast<int>(m.state.getProperty("slot")), slot); // marked with its memory
            expected[static_cast<size_t>(slot)] = m;
        }
        EXPECT_TRUE(same(memories, expected));
    }
}

TEST_F(MemoryBankFileTest, ExportClearImportGivesBackTheSameMemories)
{
    folder.createDirectory();
    orx::MemoryBank memories;
    memories[0] = memory("One", 1200.0);
    // Carries an accented letter and the characters XML must escape, so both the encoding and the
    // escaping are tried. The other two memories use the first and last slots.
    memories[4] = memory(juce::String::fromUTF8("Órgão <&> \"quoted\""), 20000.0);
    memories[15] = memory("Sixteen", 0.1);
    const auto f = folder.getChildFile("round.ornivabank");
    ASSERT_TRUE(bankfile::write(memories, f).ok());

    // Starts empty, so whatever is filled afterwards came from the file.
    orx::MemoryBank back;
    const auto taken = bankfile::read(f, back);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, 3);
    for (size_t i = 0; i < memories.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].isFilled(), memories[i].isFilled());
        // For an empty memory the matching isFilled() is the whole check, as there is no document
        // to compare.
        if (!memories[i].isFilled())
            continue;
        EXPECT_EQ(back[i].name, memories[i].name);
        // Read back from text every value is a string; compared as text the documents match.
        auto written = memories[i].state.createCopy();
        // Import marks a document with its slot, so the expected copy gets the same mark. It goes
        // into a deep copy, which leaves the original as it was.
        written.setProperty("slot", static_cast<int>(i), nullptr);
        EXPECT_EQ(back[i].state.toXmlString(), written.toXmlString());
    }
}

} // namespace
