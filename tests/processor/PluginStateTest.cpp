/*
 * Each test starts a processor in a fresh Harness, feeds it saved state blocks, sound files, MIDI
 * or host tempo, and checks what it then holds. A state travels as a block: an eight-byte header,
 * XML text and a zero byte, with the current sound under SOUND and the stored sounds under
 * MEMORIES. Blocks come from stateOf for real states, from wrap for handwritten XML and from
 * rawBlob for bytes that no XML writer would produce. Input that is refused must leave the earlier
 * state as it was, while a document that is read replaces the memories and both indices even when
 * it carries no sound.
 */
#include "ProcessorHarness.h"
#include "support/RunsWithin.h"

#include "processor/PluginState.h"
#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
using namespace processor_testing;

// A state blob around any XML text, wrapped exactly as the toolkit wraps processor state.
juce::MemoryBlock wrap(const juce::String& xml)
{
    juce::MemoryBlock block;
    // parseXML gives a null pointer for text that does not parse, and it is dereferenced here, so
    // callers must pass well-formed XML. Malformed text has to go through rawBlob instead.
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xml), block);
    return block;
}

TEST(PluginState, WrapsTheDocumentAsTheToolkitDoes)
{
    Harness h;
    const auto block = stateOf(*h.proc);
    // The wrapper alone takes nine bytes, so this must stop the test before the reads at fixed
    // offsets and the subtraction below.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    // The length field counts the text only: eight header bytes and the closing zero are left out,
    // so a block of 109 bytes stores 100.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    // This constructor reads up to a zero byte, so it depends on the terminator checked just
    // above.
    const juce::String text(reinterpret_cast<const char*>(bytes + 8));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(text.containsChar('\n'));

    const auto doc = juce::ValueTree::fromXml(text);
    EXPECT_EQ(doc.getType().toString(), "ORNIVAX");
    EXPECT_EQ(static_cast<int>(doc.getProperty("version")), 1);
    EXPECT_EQ(doc.getChild(0).getType().toString(), "SOUND");
    EXPECT_EQ(doc.getChild(1).getType().toString(), "MEMORIES");
    EXPECT_EQ(doc.getChild(1).getNumChildren(), 16);
    // Slots count from 0, so the sixteenth child carries 15.
    EXPECT_EQ(static_cast<int>(doc.getChild(1).getChild(15).getProperty("slot")), 15);
}

TEST(PluginState, RoundTripBringsBackSoundMemoriesAndSource)
{
    Harness a;
    auto& pa = *a.proc;
    pa.loadFactory(77);
    pa.setValue("cutoff", 3333.f);
    pa.setValue("unison", 3.f);
    {
        // The steps and the chord are changed together under the sequencer's lock. A SpinLock is
        // not re-entrant, so the scope closes before storeMemory is called, which would hang if it
        // took the same lock.
        const juce::SpinLock::ScopedLockType lock(pa.seqLock);
        pa.steps[9] = { 3, 0.4f, 0.9f, true, false };
        pa.chordIntervals = { 0, 4, 7 };
    }
    // The order matters: slot 6 takes the edited sound 77 before sound 300 becomes current, so the
    // saved state holds a memory that differs from the current sound.
    pa.storeMemory(6);
    // One slot is emptied so that the trip also has to carry emptiness.
    pa.memories[2] = {};
    pa.loadFactory(300);
    pa.setValue("res", 0.55f);
    const auto blob = stateOf(pa);

    Harness b;
    b.proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    auto& pb = *b.proc;
    EXPECT_EQ(pb.currentFactory, 300);
    // The last load on the saving side was a factory sound, so no memory is current.
    EXPECT_EQ(pb.currentMemory, -1);
    EXPECT_EQ(pb.soundName, pa.soundName);
    EXPECT_EQ(pb.soundCategory, pa.soundCategory);
    EXPECT_EQ(pb.chordIntervals, pa.chordIntervals);
    // Both sides are captured as sound documents and compared value by value, with exact equality
    // rather than a tolerance. Position i in these lists belongs to parameter i of orx::defs(),
    // which names the one that differs.
    const auto before = documentValues(pa.captureSoundState()), after = documentValues(pb.captureSoundState());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << orx::defs()[i].id << juce::String(before[i], 12) << " " << juce::String(after[i], 12);
    for (size_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ(pb.memories[k].isFilled(), pa.memories[k].isFilled()) << k;
        EXPECT_EQ(pb.memories[k].name, pa.memories[k].name) << k;
    }
    EXPECT_FALSE(pb.memories[2].isFilled());
    EXPECT_EQ(pb.memories[6].name, pa.memories[6].name);

    // Memories travel as text untouched, and a restored state writes back what it read.
    const auto memoriesOf = [](const juce::MemoryBlock& block) {
        // Only the MEMORIES part is taken out, as text, so a difference elsewhere in the block
        // does not count here.
        return orx::pluginstate::readBlob(block.getData(), static_cast<int>(block.getSize()))
            .getChildWithName("MEMORIES").toXmlString();
    };
    const auto again = stateOf(pb);
    EXPECT_EQ(memoriesOf(again), memoriesOf(blob));
    Harness c;
    c.proc->setStateInformation(again.getData(), static_cast<int>(again.getSize()));
    // From the second generation on the whole block must match byte for byte: loading a state and
    // saving it again may not make it drift.
    EXPECT_EQ(stateOf(*c.proc), again);
}

TEST(PluginState, ReadsMemoriesBySlot)
{
    Harness h;
    const auto blob = wrap(R"(<ORNIVAX memory="3" factory="-1">
        <MEMORIES>
          <SOUND name="First" slot="3"/>
          <SOUND name="Second" slot="3"/>
          <SOUND name="Sixteen" slot="16"/>
          <SOUND name="Minus" slot="-1"/>
          <SOUND name="None"/>
          <SOUND name="Typo" slot="x"/>
          <OTHER name="Not a sound" slot="5"/>
        </MEMORIES>
      </ORNIVAX>)");
    h.proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    auto& p = *h.proc;
    // Two copies claim slot 3 and the later one wins. The others must not be bent into range: 16
    // does not become 15, and -1, a missing slot and "x" do not become 0.
    EXPECT_EQ(p.memories[3].name, "Second");
    // The stored tree keeps its slot property, still readable as 3.
    EXPECT_EQ(static_cast<int>(p.memories[3].state.getProperty("slot")), 3);
    // A copy that is not a sound would make a memory that looks filled but recalls nothing.
    for (size_t k : { 0u, 1u, 2u, 4u, 5u, 6u, 15u })
        EXPECT_FALSE(p.memories[k].isFilled()) << k;
    EXPECT_EQ(p.currentMemory, 3);
    // No "SOUND" child: the current sound stays.
    EXPECT_EQ(p.soundName, "808 Glide Sub");
}

// A slot is read as every integer in a document is read (DocumentNumber.h): decimal text with
// white space around it allowed, truncated toward zero and held within the int range. Text that
// is not such a number places nothing, where the toolkit's conversion reads its leading digits
// ("4294967299" wrapping to 3, " 7abc" to 7) or 0 (M1).
TEST(PluginState, PlacesEachCopyByItsSlotReadAsADocumentNumber)
{
    struct Case
    {
        const char* slot;
        int memory; // -1: placed nowhere
    };
    // "9.9" loses its fraction and lands in 9, and "1e1" is 10. "4294967299" is held at the
    // largest int, which lies outside 0 to 15, so it is placed nowhere. The accepted texts all
    // lead to different slots, so no copy overwrites another.
    const Case cases[] = {
        { "0", 0 },   { "15", 15 }, { "07", 7 },  { "+3", 3 },          { " 5 ", 5 },     { "9.9", 9 },
        { "1e1", 10 }, { "16", -1 }, { "-1", -1 }, { "4294967299", -1 }, { " 7abc", -1 }, { "abc", -1 },
        { "", -1 },   { "0x4", -1 }, { "nan", -1 }, { "1e400", -1 },
    };
    // Each copy is named after its own slot text, so the name found in a memory tells which copy
    // landed there, spaces included.
    juce::String memories;
    for (const auto& c : cases)
        memories << "<SOUND name=\"" << c.slot << "\" slot=\"" << c.slot << "\"/>";
    Harness h;
    const auto blob = wrap("<ORNIVAX><MEMORIES>" + memories + "</MEMORIES></ORNIVAX>");
    h.proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    // An entry that stays empty means that the memory must not be filled, so copies that land in a
    // wrong slot are caught as well as those that go missing.
    std::array<juce::String, orx::numMemories> expected;
    for (const auto& c : cases)
    {
        // The same text is also given straight to memorySlotOf, which separates a wrong reading of
        // the number from a wrong placement by the processor.
        juce::ValueTree copy("SOUND");
        copy.setProperty("slot", c.slot, nullptr);
        EXPECT_EQ(orx::pluginstate::memorySlotOf(copy), c.memory) << '"' << c.slot << '"';
        if (c.memory >= 0)
            expected[static_cast<size_t>(c.memory)] = c.slot;
    }
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ(h.proc->memories[k].isFilled(), expected[k].isNotEmpty()) << k;
        EXPECT_EQ(h.proc->memories[k].name, expected[k]) << k;
    }

    // A typed slot, as a tree kept in memory holds it; no slot; a copy that is not a sound.
    juce::ValueTree typed("SOUND");
    typed.setProperty("slot", 4, nullptr);
    EXPECT_EQ(orx::pluginstate::memorySlotOf(typed), 4);
    EXPECT_EQ(orx::pluginstate::memorySlotOf(juce::ValueTree("SOUND")), -1);
    juce::ValueTree junk("JUNK");
    junk.setProperty("slot", 4, nullptr);
    EXPECT_EQ(orx::pluginstate::memorySlotOf(junk), -1);
}

// Every piece of bad input leaves a working processor: no crash, no non-finite sample, and the
// state as the rules give it.
TEST(PluginState, BadInputLeavesAWorkingProcessor)
{
    // Unchanged means that the input was refused as a whole. MemoriesEmptied means that the
    // document was read and its indices taken, though it held no sounds. IndicesCleared means that
    // neither a memory nor a factory sound counts as current afterwards.
    enum class Expect { Unchanged, MemoriesEmptied, IndicesCleared };
    struct Case
    {
        const char* what;
        std::function<void(Harness&)> act;
        Expect expect;
    };
    const auto setState = [](Harness& h, const juce::MemoryBlock& block) {
        h.proc->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    };
    const auto soundFile = [](const juce::String& name, const juce::String& text) {
        const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
        file.replaceWithText(text);
        return file;
    };
    const auto soundFileBytes = [](const juce::String& name, const std::string& bytes) {
        const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
        // The bytes reach the disk as they are; a juce::String holds decoded text and cannot carry
        // bytes that are not valid UTF-8.
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    };
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // A blob with the wrapper around any bytes; the length field covers them and the zero byte.
    const auto rawBlob = [](const std::string& text, int extraZeros = 1) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(static_cast<int>(orx::pluginstate::blobMagic));
        // This is one more than the toolkit writes, since it counts the zero byte too. With
        // extraZeros at 0 the field therefore claims one byte more than the block holds.
        out.writeInt(static_cast<int>(text.size()) + 1);
        out.write(text.data(), text.size());
        for (int i = 0; i < extraZeros; ++i)
            out.writeByte(0);
        // The stream may have grown the block beyond what was written; flushing cuts it to the
        // exact size before it is returned.
        out.flush();
        return block;
    };
    const auto textOf = [](const juce::MemoryBlock& block) {
        // Skips the eight header bytes and drops the zero at the end, so the result can be edited
        // and wrapped again by rawBlob.
        return std::string(static_cast<const char*>(block.getData()) + 8, block.getSize() - 9);
    };
    // Built once and copied by the cases that damage it. It comes from a processor that has loaded
    // nothing, while the one under test holds other sounds, so a damaged copy that was read after
    // all can show as a changed state.
    const auto validBlob = [] {
        Harness other;
        return stateOf(*other.proc);
    }();

    const Case cases[] = {
        { "an empty blob", [&](Harness& h) { setState(h, {}); }, Expect::Unchanged },
        { "a null blob", [](Harness& h) { h.proc->setStateInformation(nullptr, 100); }, Expect::Unchanged },
        { "eight bytes", [&](Harness& h) { setState(h, juce::MemoryBlock(validBlob.getData(), 8)); }, Expect::Unchanged },
        { "a truncated blob",
          [&](Harness& h) { setState(h, juce::MemoryBlock(validBlob.getData(), validBlob.getSize() / 2)); },
          Expect::Unchanged },
        { "wrong magic",
          [&](Harness& h) {
              auto block = validBlob;
              static_cast<char*>(block.getData())[0] = 'X';
              setState(h, block);
          },
          Expect::Unchanged },
        { "a zero length field",
          [&](Harness& h) {
              auto block = validBlob;
              // Bytes 4 to 7 are the length field; magic and text stay intact.
              std::memset(static_cast<char*>(block.getData()) + 4, 0, 4);
              setState(h, block);
          },
          Expect::Unchanged },
        { "a negative length field",
          [&](Harness& h) {
              auto block = validBlob;
              // Four bytes of 0xff read as -1 in a signed 32-bit integer.
              std::memset(static_cast<char*>(block.getData()) + 4, 0xff, 4);
              setState(h, block);
          },
          Expect::Unchanged },
        { "text that is not XML",
          [&](Harness& h) {
              juce::MemoryBlock block;
              juce::MemoryOutputStream out(block, false);
              // These are the bytes "VC2!" in little-endian order. Magic and length are both right
              // here, so the text is the sole reason to refuse the block.
              out.writeInt(0x21324356);
              out.writeInt(12);
              out.write("not xml at all", 12);
              out.writeByte(0);
              out.flush();
              setState(h, block);
          },
          Expect::Unchanged },
        { "a sound document alone", [&](Harness& h) { setState(h, wrap("<SOUND name=\"Lone\"/>")); }, Expect::Unchanged },
        { "a root that differs by case", [&](Harness& h) { setState(h, wrap("<Ornivax/>")); }, Expect::Unchanged },
        { "a state without children", [&](Harness& h) { setState(h, wrap("<ORNIVAX memory=\"2\" factory=\"9\"/>")); },
          Expect::MemoriesEmptied },
        { "huge indices",
          [&](Harness& h) { setState(h, wrap("<ORNIVAX memory=\"99999\" factory=\"2147483647\"><MEMORIES/></ORNIVAX>")); },
          Expect::IndicesCleared },
        { "indices just outside their ranges",
          [&](Harness& h) { setState(h, wrap("<ORNIVAX memory=\"-2\" factory=\"684\"><MEMORIES/></ORNIVAX>")); },
          Expect::IndicesCleared },
        { "indices that are not numbers",
          [&](Harness& h) { setState(h, wrap("<ORNIVAX memory=\"three\" factory=\"0x10\"><MEMORIES/></ORNIVAX>")); },
          Expect::IndicesCleared },
        { "thirteen bytes whose text is not UTF-8",
          [&](Harness& h) { setState(h, rawBlob(std::string("<a\xf4\x80\x80", 5), 0)); }, Expect::Unchanged },
        { "text that is not UTF-8 in a valid state",
          [&](Harness& h) {
              auto text = textOf(validBlob);
              // The 6 steps over name=" so that the bytes land inside the attribute value. 0xc0
              // 0x80 is an overlong form that UTF-8 forbids, and rawBlob computes the length anew,
              // so the encoding is all that is wrong.
              text.insert(text.find("name=\"") + 6, "\xc0\x80");
              setState(h, rawBlob(text));
          },
          Expect::Unchanged },
        { "a processing instruction before text",
          [&](Harness& h) { setState(h, rawBlob("<ORNIVAX memory=\"2\" factory=\"9\"><?x?>G</ORNIVAX>")); },
          Expect::MemoriesEmptied },
        { "nesting 50000 deep",
          [&](Harness& h) {
              // The tags are balanced, so the depth is the only thing against this document, and
              // the refusal must also come within the time limit below.
              setState(h, rawBlob("<ORNIVAX>" + repeated("<a>", 50000) + repeated("</a>", 50000) + "</ORNIVAX>"));
          },
          Expect::Unchanged },
        { "a document type", [&](Harness& h) { setState(h, rawBlob("<!DOCTYPE ORNIVAX><ORNIVAX/>")); },
          Expect::Unchanged },
        { "malformed MIDI",
          [](Harness& h) {
              juce::MidiBuffer midi;
              // Data bytes in MIDI go up to 0x7f; these go beyond it, and some would be status
              // bytes themselves.
              const juce::uint8 events[][3] = {
                  { 0x90, 0xff, 0xff }, { 0xe0, 0xff, 0xff }, { 0xa0, 0xc0, 0x90 }, { 0xc0, 0xfe, 0 },
                  { 0xb0, 0xc0, 0xff }, { 0xd0, 0xff, 0 }, { 0x80, 0xff, 0x80 },
              };
              for (const auto& e : events)
                  midi.addEvent(e, 3, 5);
              // A note-on without its velocity byte.
              const juce::uint8 shortNote[] = { 0x90, 60 };
              midi.addEvent(shortNote, 2, 6);
              const juce::uint8 sysex[] = { 0xf0, 1, 2, 3, 0xf7 };
              midi.addEvent(sysex, 5, 7);
              // The position lies before the start of the block, so using it unchecked as a buffer
              // index would reach outside the audio.
              midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), -500);
              midi.addEvent(juce::MidiMessage::noteOff(1, 60), 100000);
              h.proc->processBlock(h.buffer, midi);
          },
          Expect::Unchanged },
        { "host tempo and position not finite or out of range",
          [](Harness& h) {
              FakePlayHead head;
              h.proc->setPlayHead(&head);
              const double tempos[] = { std::nan(""), INFINITY, -INFINITY, 1e308, -5.0, 0.0 };
              for (double bpm : tempos)
              {
                  head.info.setBpm(bpm);
                  head.info.setIsPlaying(true);
                  head.info.setPpqPosition(std::nan(""));
                  h.send(juce::MidiMessage::noteOn(1, 64, 1.f));
                  // Read after each block: whatever the host reports, the tempo in use must stay
                  // within 20 to 400.
                  const double used = h.proc->bpm.load();
                  EXPECT_TRUE(used >= 20.0 && used <= 400.0) << bpm;
                  EXPECT_TRUE(std::isfinite(h.proc->meters.beatPos.load()));
              }
              // The play head lives on this lambda's stack while the processor goes on to render
              // afterwards, so the pointer has to be withdrawn first.
              h.proc->setPlayHead(nullptr);
          },
          Expect::Unchanged },
        { "a sound file that is empty", [&](Harness& h) { h.proc->loadSoundFile(soundFile("empty.orniva", "")); },
          Expect::Unchanged },
        { "a sound file that is not XML",
          [&](Harness& h) { h.proc->loadSoundFile(soundFile("junk.orniva", "\x01\x02 plain words <<")); },
          Expect::Unchanged },
        { "a sound file with another root",
          [&](Harness& h) { h.proc->loadSoundFile(soundFile("bank.orniva", "<MEMORIES><SOUND name=\"x\"/></MEMORIES>")); },
          Expect::Unchanged },
        { "a sound file that does not exist",
          [&](Harness& h) { h.proc->loadSoundFile(juce::File("/nonexistent/folder/x.orniva")); }, Expect::Unchanged },
        { "a sound file with a processing instruction before text",
          [&](Harness& h) {
              // The instruction and the stray text are passed over and the sound loads. A sound
              // from a file belongs to no slot or bank entry, hence the cleared indices.
              EXPECT_TRUE(h.proc->loadSoundFile(soundFile("pi.orniva", "<SOUND name=\"PI\"><?x?>G</SOUND>")));
          },
          Expect::IndicesCleared },
        { "a sound file nested 50000 deep",
          [&](Harness& h) {
              EXPECT_FALSE(h.proc->loadSoundFile(
                  soundFile("deep.orniva", "<SOUND>" + repeated("<a>", 50000) + repeated("</a>", 50000) + "</SOUND>")));
          },
          Expect::Unchanged },
        { "a sound file that is not UTF-8",
          [&](Harness& h) { EXPECT_FALSE(h.proc->loadSoundFile(soundFileBytes("latin1.orniva", "<SOUND name=\"Caf\xe9\"/>"))); },
          Expect::Unchanged },
        { "a sound file that is far too large",
          [&](Harness& h) {
              // About five million spaces in otherwise well-formed XML, so size alone is the
              // reason to refuse it.
              h.proc->loadSoundFile(soundFile("huge.orniva", "<SOUND name=\"Huge\">" + juce::String::repeatedString(" ", 5 << 20) + "</SOUND>"));
          },
          Expect::Unchanged },
    };

    for (const auto& c : cases)
    {
        Harness h;
        // Sound 33 goes into memory 1 and 34 becomes current, so a lost memory and a replaced
        // sound can both be seen.
        h.proc->loadFactory(33);
        h.proc->storeMemory(1);
        h.proc->loadFactory(34);
        const auto before = stateOf(*h.proc);

        // The limit covers the input alone, not the rendering that follows.
        testing_support::runsWithin(std::chrono::seconds(5), c.what, [&] { c.act(h); });

        // A note is played after the input, because a bad value that got into the processor may
        // only show in later audio.
        const auto out = h.render(0.05, [] {
            juce::MidiBuffer m;
            m.addEvent(juce::MidiMessage::noteOn(1, 60, 1.f), 0);
            return m;
        }());
        for (float s : out)
            ASSERT_TRUE(std::isfinite(s)) << c.what;

        auto& p = *h.proc;
        switch (c.expect)
        {
            case Expect::Unchanged:
                // Compared after the note has sounded, so playing must not alter the state either.
                EXPECT_EQ(builtFromScratch(p), before) << c.what;
                break;
            case Expect::MemoriesEmptied:
                for (const auto& m : p.memories)
                    EXPECT_FALSE(m.isFilled()) << c.what;
                EXPECT_EQ(p.currentMemory, 2) << c.what;
                EXPECT_EQ(p.currentFactory, 9) << c.what;
                // The index follows the document to 9, but without a SOUND child the sound itself
                // is still number 34.
                EXPECT_EQ(p.soundName, juce::String(orx::factoryBank()[34].name)) << c.what;
                break;
            case Expect::IndicesCleared:
                EXPECT_EQ(p.currentMemory, -1) << c.what;
                EXPECT_EQ(p.currentFactory, -1) << c.what;
                // With no current sound, a step forward has to start at the first factory sound;
                // an index such as 2147483647 kept from the document would overflow here.
                p.stepSound(1);
                EXPECT_EQ(p.currentFactory, 0) << c.what;
                break;
        }
    }
}

TEST(PluginState, SoundFileDocumentTypesNeverPullInOtherFiles)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("doctype-test");
    folder.createDirectory();
    // Had the parser followed the SYSTEM name, &leak; would expand and the sound would be called
    // "aSECRET".
    folder.getChildFile("secret.dtd").replaceWithText("<!ENTITY leak \"SECRET\">");
    folder.getChildFile("secret.txt").replaceWithText("SECRET");
    struct Case { const char* what; const char* text; };
    // In the last two cases no file is named: a leads back to itself, at once or by way of b, so
    // expanding it without a limit would never end.
    const Case cases[] = {
        { "an external document type", "<!DOCTYPE SOUND SYSTEM \"secret.dtd\"><SOUND name=\"a&leak;\"/>" },
        { "a parameter entity naming a file",
          "<!DOCTYPE SOUND [<!ENTITY % ext SYSTEM \"secret.dtd\"> %ext;]><SOUND name=\"a&leak;\"/>" },
        { "an entity that names itself", "<!DOCTYPE SOUND [<!ENTITY a \"&a;\">]><SOUND name=\"&a;\"/>" },
        { "entities that name each other",
          "<!DOCTYPE SOUND [<!ENTITY a \"x&b;\"><!ENTITY b \"&a;y\">]><SOUND name=\"&a;\"/>" },
    };
    for (const auto& c : cases)
    {
        Harness h;
        // The document lies beside secret.dtd, so the relative name in it would really lead to a
        // file.
        const auto file = folder.getChildFile("doc.orniva");
        file.replaceWithText(c.text);
        h.proc->loadSoundFile(file);
        EXPECT_FALSE(h.proc->soundName.contains("SECRET")) << c.what;
    }
    // Reached even when a check above fails, since EXPECT lets the test run on.
    folder.deleteRecursively();
}

} // namespace
