// What the plug-in writes, it reads back. Whatever a user does (names a sound, learns a chord,
// imports a bank or a session from elsewhere), every document the plug-in then writes (the
// plug-in state, a sound file, a memory bank, the controller file) is taken by the plug-in's own
// reader and gives back exactly what was written; and a state the reader cannot take is never
// lost.

#include "EditorHarness.h"
#include "processor/ProcessorHarness.h"

#include "editor/MemoryBankFile.h"
#include "editor/UiText.h"
#include "processor/PluginState.h"
#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace
{
using editor_testing::EditorHarness;
using processor_testing::builtFromScratch;
using processor_testing::stateOf;
using processor_testing::wrappedState;
namespace safexml = orx::safexml;

constexpr int importId = 2004; // "Importar memorias..." of the BROWSE menu

void restore(orx::OrnivaProcessor& proc, const juce::MemoryBlock& state)
{
    proc.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

juce::String character(juce::juce_wchar c) { return juce::String::charToString(c); }

juce::File home() { return juce::File::getSpecialLocation(juce::File::userHomeDirectory); }

juce::File writtenFile(const juce::String& name, const std::string& text)
{
    const auto file = home().getChildFile(name);
    file.replaceWithData(text.data(), text.size());
    return file;
}

// Everything the plug-in writes, read back by its own readers into a second instance.
void expectEveryWriterReadsBack(EditorHarness& h)
{
    auto& proc = *h.proc;

    // The plug-in state: taken whole, and written again to the byte by the instance that read it.
    const auto state = stateOf(proc);
    EXPECT_LT(state.getSize(), safexml::maxDocumentBytes);
    EXPECT_TRUE(orx::pluginstate::readBlob(state.getData(), static_cast<int>(state.getSize())).isValid())
        << "the state is refused";
    orx::OrnivaProcessor other;
    restore(other, state);
    EXPECT_FALSE(other.stateUnreadable);
    EXPECT_TRUE(stateOf(other) == state) << "the state read back is written differently";

    // The current sound saved from the BROWSE menu, opened as a sound file.
    h.panel().applySave(proc.soundName, proc.soundCategory);
    const auto soundFile = orx::OrnivaProcessor::userFolder().getChildFile(
        juce::File::createLegalFileName(proc.soundName) + ".orniva");
    orx::OrnivaProcessor opened;
    EXPECT_TRUE(opened.loadSoundFile(soundFile)) << "the sound file is refused or was not written";
    EXPECT_EQ(opened.captureSoundState().toXmlString(), proc.captureSoundState().toXmlString());

    // The 16 memories exported and imported again.
    const auto bank = home().getChildFile("memories.ornivabank");
    h.panel().exportMemories(bank);
    orx::MemoryBank imported;
    EXPECT_TRUE(orx::bankfile::read(bank, imported).has_value()) << "the bank is refused";
    EXPECT_EQ(orx::bankfile::make(imported).toXmlString(), orx::bankfile::make(proc.memories).toXmlString());

    // The controller file, read by an instance made after it was written.
    proc.saveControllerMap();
    orx::OrnivaProcessor later;
    for (const auto& [mine, theirs] : { std::pair { &proc.noteMap, &later.noteMap },
                                        std::pair { &proc.ccMap, &later.ccMap }, std::pair { &proc.pcMap, &later.pcMap } })
        for (size_t i = 0; i < mine->size(); ++i)
            ASSERT_EQ((*mine)[i].load(), (*theirs)[i].load()) << i;
}

// ---- what a user does ---------------------------------------------------------------------------

// The sound named by code (a host's or a script's name, a name kept from an earlier version) and
// stored in M1.
std::function<void(EditorHarness&)> named(const juce::String& name, const juce::String& category = "PAD")
{
    return [name, category](EditorHarness& h) {
        h.proc->soundName = name;
        h.proc->soundCategory = category;
        h.proc->storeMemory(0);
    };
}

// The longest name in the widest characters (four bytes of UTF-8, ten as XML text) on the current
// sound and in every memory.
void widestNamesEverywhere(EditorHarness& h)
{
    const auto widest = juce::String::repeatedString(character(0x10fffd), 100000);
    h.proc->soundName = widest;
    h.proc->soundCategory = widest;
    for (int slot = 0; slot < orx::numMemories; ++slot)
        h.proc->storeMemory(slot);
}

// A chord learnt on the ADVANCED page from these keys, played through the audio path.
std::function<void(EditorHarness&)> learnt(std::vector<int> keys)
{
    return [keys](EditorHarness& h) {
        h.clickCentre(h.panel().advBtn);
        h.clickCentre(*h.panel().learnChip);
        juce::AudioBuffer<float> buffer(2, editor_testing::testBlock);
        for (const int key : keys)
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
            h.proc->processBlock(buffer, midi);
        }
        h.clickCentre(*h.panel().learnChip);
        h.proc->storeMemory(0);
    };
}

// A bank file from elsewhere imported from the BROWSE menu; it must be taken.
std::function<void(EditorHarness&)> imported(std::string bank)
{
    return [bank](EditorHarness& h) {
        ASSERT_LE(bank.size(), safexml::maxDocumentBytes);
        ASSERT_TRUE(safexml::parseTree(bank.data(), bank.size()).isValid()) << "the reader refuses the fixture";
        h.panel().chooserResult(importId, writtenFile("elsewhere.ornivabank", bank));
        ASSERT_EQ(h.proc->memories[0].name, "Taken");
    };
}

// A bank whose first sound nests to the reader's depth limit.
std::string deepestBank()
{
    const size_t inner = static_cast<size_t>(safexml::maxDepth) - 2; // within MEMORIES and SOUND
    return "<MEMORIES><SOUND slot=\"0\" name=\"Taken\">" + repeated("<X>", inner) + repeated("</X>", inner)
           + "</SOUND></MEMORIES>";
}

// A bank with as many different names as the reader takes, spread over all 16 sounds.
std::string bankOfMostNames()
{
    const int ownNames = 4; // MEMORIES, SOUND, slot, name
    const int extra = safexml::maxNames - ownNames;
    std::string bank = "<MEMORIES>";
    int next = 0;
    for (int slot = 0; slot < orx::numMemories; ++slot)
    {
        bank += "<SOUND slot=\"" + std::to_string(slot) + "\" name=\"" + (slot == 0 ? "Taken" : "Other") + "\"";
        const int count = extra / orx::numMemories + (slot < extra % orx::numMemories ? 1 : 0);
        for (int k = 0; k < count; ++k)
            bank += " n" + std::to_string(next++) + "=\"\"";
        bank += "/>";
    }
    return bank + "</MEMORIES>";
}

// A bank written without a byte to spare (no indentation, no line ends) up to the reader's size.
std::string compactBankAtTheSizeLimit()
{
    const std::string step = R"(<STEP i="5" semis="7"/>)";
    std::string bank = "<MEMORIES>";
    const size_t perSound = (safexml::maxDocumentBytes - 2048) / orx::numMemories;
    for (int slot = 0; slot < orx::numMemories; ++slot)
    {
        const auto head = "<SOUND slot=\"" + std::to_string(slot) + "\" name=\"" + (slot == 0 ? "Taken" : "Other")
                          + "\"><SEQ>";
        bank += head + repeated(step, (perSound - head.size() - 14) / step.size()) + "</SEQ></SOUND>";
    }
    return bank + "</MEMORIES>";
}

// A session's state from elsewhere at the reader's size and depth: every memory holds chains of
// elements nested to the limit.
std::string stateAtTheSizeAndDepthLimits()
{
    const size_t inner = static_cast<size_t>(safexml::maxDepth) - 3; // within ORNIVAX, MEMORIES, SOUND
    const auto chain = repeated("<X>", inner) + repeated("</X>", inner);
    std::string state = R"(<?xml version="1.0" encoding="UTF-8"?><ORNIVAX version="1" memory="0" factory="-1">)"
                        R"(<SOUND name="Current"/><MEMORIES>)";
    const size_t perSound = (safexml::maxDocumentBytes - 2048) / orx::numMemories;
    for (int slot = 0; slot < orx::numMemories; ++slot)
    {
        const auto head = "<SOUND slot=\"" + std::to_string(slot) + "\" name=\"" + (slot == 0 ? "Taken" : "Other")
                          + "\">";
        state += head + repeated(chain, (perSound - head.size() - 8) / chain.size()) + "</SOUND>";
    }
    return state + "</MEMORIES></ORNIVAX>";
}

void restoredFromElsewhere(EditorHarness& h)
{
    const auto text = stateAtTheSizeAndDepthLimits();
    ASSERT_LE(text.size(), safexml::maxDocumentBytes);
    restore(*h.proc, wrappedState(text));
    ASSERT_FALSE(h.proc->stateUnreadable);
    ASSERT_EQ(h.proc->memories[0].name, "Taken");
}

// Every note, controller and program change on all 16 channels bound to something.
void everySourceBound(EditorHarness& h)
{
    auto& proc = *h.proc;
    for (auto* table : { &proc.noteMap, &proc.ccMap, &proc.pcMap })
        for (size_t i = 0; i < table->size(); ++i)
            (*table)[i] = static_cast<int16_t>(i % 2 == 0 ? static_cast<int>(i % 16) : 1000 + static_cast<int>(i % 139));
}

TEST(ReadBack, EveryDocumentThePluginWritesReadsBack)
{
    struct Case
    {
        const char* what;
        std::function<void(EditorHarness&)> act;
    };
    const Case cases[] = {
        { "a name holding U+0001", named("Pad" + character(0x1) + "1") },
        { "a name holding U+000B, a word processor's line break", named("Warm" + character(0xb) + "Pad") },
        { "a name holding U+001B, a terminal's escape", named(character(0x1b) + "[1mBold") },
        { "a name holding U+FFFE", named("Odd" + character(0xfffe)) },
        { "a name holding U+FFFF", named("Odd" + character(0xffff)) },
        { "a category holding U+0001", named("Plain", "PAD" + character(0x1)) },
        { "the longest name and category in the widest characters, in every memory", widestNamesEverywhere },
        { "a chord learnt from C2 and C6", learnt({ 36, 84 }) },
        { "a chord learnt from 16 keys eight semitones apart",
          learnt({ 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120 }) },
        { "a bank imported whose sound nests as deep as the reader goes", imported(deepestBank()) },
        { "a bank imported with as many names as the reader takes", imported(bankOfMostNames()) },
        { "a compact bank imported at the reader's size", imported(compactBankAtTheSizeLimit()) },
        { "a state restored at the reader's size and depth", restoredFromElsewhere },
        { "every note, controller and program change bound on all 16 channels", everySourceBound },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorHarness h;
        c.act(h);
        expectEveryWriterReadsBack(h);
        h.proc->clearControllerMap(); // the next instance starts without bindings
    }
}

// A learnt chord keeps the keys within three octaves of the lowest, as a sound holds them, and
// the LCD says when keys were left out.
TEST(ReadBack, AChordLearntWiderThanASoundHoldsKeepsWhatItCan)
{
    const juce::String leftOut = orx::utf8("ACORDE: NOTAS ALÉM DE 3 OITAVAS FICARAM FORA");
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        std::vector<int> chord;
        bool saysSo;
    };
    const Case cases[] = {
        { "C2 and C6", { 36, 84 }, { 0 }, true },
        { "three octaves exactly", { 84, 48, 60 }, { 0, 12, 36 }, false },
        { "16 keys eight apart",
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120 },
          { 0, 8, 16, 24, 32 },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorHarness h;
        learnt(c.keys)(h);
        h.tick();
        {
            const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
            EXPECT_EQ(h.proc->chordIntervals, c.chord);
        }
        EXPECT_EQ(h.panel().lcd.status == leftOut, c.saysSo) << h.panel().lcd.status;
    }
}

// The largest state a user can make: every memory and the current sound with the longest name and
// category in the widest characters, every step and interval at its widest text, every parameter
// at the widest text among a few values of its range. It stays far below every limit the reader
// has, and so do the bank and the sound file made from it.
TEST(ReadBack, TheLargestStateIsFarBelowTheReadersLimits)
{
    EditorHarness h;
    auto& proc = *h.proc;
    const auto widest = juce::String::repeatedString(character(0x10fffd), 1000);

    // A sound file with the widest texts, opened: the processor takes each value as it takes any.
    juce::ValueTree sound("SOUND");
    sound.setProperty("name", widest, nullptr);
    sound.setProperty("category", widest, nullptr);
    juce::ValueTree params("PARAMS");
    for (const auto& row : orx::defs())
    {
        juce::String longest;
        for (const double fraction : { 0.0, 1.0, 0.1234567891, 0.7071067811865476, 1e-6, 0.999999 })
        {
            proc.setValue(row.id, static_cast<float>(row.min + (row.max - row.min) * fraction));
            const auto text = juce::var(static_cast<double>(proc.apvts.getRawParameterValue(row.id)->load())).toString();
            if (text.length() > longest.length())
                longest = text;
        }
        params.setProperty(row.id, longest, nullptr);
    }
    sound.appendChild(params, nullptr);
    juce::ValueTree seq("SEQ");
    for (int i = 0; i < 64; ++i)
    {
        juce::ValueTree step("STEP");
        step.setProperty("i", i, nullptr);
        step.setProperty("semis", -1000000, nullptr);
        step.setProperty("vel", "-1.401298464324817e-45", nullptr);
        step.setProperty("gate", "-1.401298464324817e-45", nullptr);
        step.setProperty("rest", 1, nullptr);
        step.setProperty("tie", 1, nullptr);
        seq.appendChild(step, nullptr);
    }
    sound.appendChild(seq, nullptr);
    juce::ValueTree chord("CHORD");
    chord.setProperty("intervals", juce::String::repeatedString("-36 ", 16).trim(), nullptr);
    sound.appendChild(chord, nullptr);
    const auto file = home().getChildFile("widest.orniva");
    ASSERT_TRUE(sound.createXml()->writeTo(file));
    ASSERT_TRUE(proc.loadSoundFile(file));
    for (int slot = 0; slot < orx::numMemories; ++slot)
        proc.storeMemory(slot);
    proc.currentMemory = 15;

    const auto state = stateOf(proc);
    const auto document = orx::pluginstate::readBlob(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_TRUE(document.isValid());

    // Depth, names and the widest element, as the reader counts them.
    int depth = 0, attributes = 0;
    std::set<juce::String> names;
    std::function<void(const juce::ValueTree&, int)> walk = [&](const juce::ValueTree& tree, int level) {
        depth = std::max(depth, level);
        attributes = std::max(attributes, tree.getNumProperties());
        names.insert(tree.getType().toString());
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.insert(tree.getPropertyName(i).toString());
        for (const auto& child : tree)
            walk(child, level + 1);
    };
    walk(document, 1);

    const auto bank = home().getChildFile("widest.ornivabank");
    h.panel().exportMemories(bank);
    h.panel().applySave(proc.soundName, proc.soundCategory);
    const auto saved = orx::OrnivaProcessor::userFolder().getChildFile(
        juce::File::createLegalFileName(proc.soundName) + ".orniva");

    std::cout << "largest state " << state.getSize() << " bytes, depth " << depth << ", " << names.size()
              << " names, at most " << attributes << " attributes on an element; its bank " << bank.getSize()
              << " bytes, its sound file " << saved.getSize() << " bytes\n";
    EXPECT_LT(state.getSize(), safexml::maxDocumentBytes / 10);
    EXPECT_LT(bank.getSize(), static_cast<juce::int64>(safexml::maxDocumentBytes / 10));
    EXPECT_GT(saved.getSize(), 0);
    EXPECT_EQ(depth, 5);
    EXPECT_LT(names.size(), static_cast<size_t>(safexml::maxNames / 16));
    EXPECT_LT(attributes, safexml::maxAttributes / 2);

    orx::OrnivaProcessor other;
    restore(other, state);
    EXPECT_TRUE(stateOf(other) == state);
    EXPECT_EQ(other.soundName, juce::String::repeatedString(character(0x10fffd), orx::sounddoc::maxTextLength));
}

// A state the reader cannot take (damaged, written by an earlier version with a name it refuses,
// or by a later one beyond its limits) may be the only copy of the user's sounds in the host's
// project: it is given back as it came until the user changes something, and the LCD says so.
TEST(ReadBack, AStateThatCannotBeReadIsGivenBackUntilTheSoundChanges)
{
    const juce::String unreadable = orx::utf8("ESTADO SALVO NÃO PÔDE SER LIDO");
    const auto saved = [] {
        EditorHarness source;
        source.proc->setCurrentProgram(77);
        source.proc->storeMemory(3);
        return stateOf(*source.proc);
    }();
    const auto savedText = std::string(static_cast<const char*>(saved.getData()) + 8, saved.getSize() - 9);
    const auto withRefusedName = [&] {
        auto text = savedText;
        text.insert(text.find("name=\"") + 6, "&#1;");
        return wrappedState(text);
    }();

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "a name as an earlier version wrote it", withRefusedName },
        { "a state larger than the reader takes",
          wrappedState(savedText.substr(0, savedText.rfind("</ORNIVAX>")) + "<!--"
                       + std::string(safexml::maxDocumentBytes, 'x') + "--></ORNIVAX>") },
        { "text that is not XML", wrappedState("<ORNIVAX><MEMORIES>") },
        { "a damaged wrapper", juce::MemoryBlock(saved.getData(), 6) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorHarness h;
        auto& proc = *h.proc;
        // A program the host chose with nothing played since is the host setting a new instance
        // up (as when it reopens a project), which holds nothing the refused state would replace.
        proc.setCurrentProgram(5);
        const auto before = builtFromScratch(proc);

        restore(proc, c.blob);
        EXPECT_TRUE(builtFromScratch(proc) == before) << "nothing here changed";
        EXPECT_TRUE(stateOf(proc) == c.blob);
        EXPECT_TRUE(stateOf(proc) == c.blob) << "asked again";
        h.tick();
        EXPECT_EQ(h.panel().lcd.status, unreadable);

        // The user turns a knob: from then on the state is the plug-in's own.
        proc.setValue("cutoff", 500.f);
        EXPECT_TRUE(stateOf(proc) == builtFromScratch(proc));

        // A state that can be read, restored after, is taken and given back.
        restore(proc, c.blob);
        restore(proc, saved);
        EXPECT_FALSE(proc.stateUnreadable);
        EXPECT_TRUE(stateOf(proc) == saved);
    }

    // Nothing handed over is nothing to keep.
    EditorHarness h;
    const auto before = stateOf(*h.proc);
    h.proc->setStateInformation(nullptr, 0);
    h.proc->setStateInformation(saved.getData(), 0);
    EXPECT_TRUE(stateOf(*h.proc) == before);
    EXPECT_FALSE(h.proc->stateUnreadable);
}

} // namespace
