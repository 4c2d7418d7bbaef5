#pragma once

#include "processor/FileReplacement.h"
#include "processor/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace orx
{

// Target codes: what a learnt note, controller or program change stands for.
namespace target
{
inline constexpr int none = -1;
inline constexpr int lastMemory = 15;  // 0..15 are memories M1..M16
inline constexpr int nextSound = 100;
inline constexpr int previousSound = 101;
inline constexpr int firstParam = 1000; // 1000 + r is the parameter of table row r

// True for the codes that name a target: 0..15, 100, 101 and 1000 + a row of the table.
bool isValid(int code) noexcept;
} // namespace target

// The three controller maps (notes, controllers, program changes), each indexed by
// channel (0..15) x 128 + number, holding a target code or -1.
//
// Threads: the audio thread runs intake() and reads the tables without a lock; the message
// thread changes them one atomic entry at a time (commitLearn, clear, read, and the editor when
// it forgets a target). Everything else here runs on the message thread.
class ControllerMap
{
public:
    static constexpr int size = 16 * 128;
    using Table = std::array<std::atomic<int16_t>, size>;

    // Kinds of a caught learn event: kind x 65536 + channel x 256 + number.
    enum EventKind : int { noteEvent = 1, controllerEvent = 2, programEvent = 3 };

    // A pending learn is dropped once more than this has passed without a caught event.
    static constexpr juce::uint32 learnTimeoutMs = 20000;

    // The processor's mailboxes that the intake and the learn commit read and write.
    struct Mailboxes
    {
        std::atomic<int>& learnTarget;     // code being learnt, -1 none
        std::atomic<int>& learnEvent;      // event caught for it, -1 none
        std::atomic<juce::uint32>& learnStartMs;
        std::atomic<int>& lastLearnTarget; // code of the last completed learn, for the editor
        std::atomic<int>& lastCcParam;     // row last moved by a controller, for the editor
        std::atomic<int>& pendingSlot;     // memory requested from MIDI, -1 none
        std::atomic<int>& pendingStep;     // +1 next sound, -1 previous, 0 none
    };

    explicit ControllerMap(const Mailboxes& mailboxes);

    // Remembers the parameter of each table row, so that a mapped controller can set it
    // without a lookup. Rows without a parameter in the tree stay unset.
    void bindParameters(juce::AudioProcessorValueTreeState& tree);

    // Audio thread: one MIDI event of the block. While a learn is pending the event may be
    // caught for it; otherwise a mapped event acts. Returns true when the event is swallowed.
    // Never allocates or waits (setting a parameter tells its listeners, as automation does).
    bool intake(const juce::uint8* data, int numBytes) noexcept;

    // Message thread, once per timer tick: commits the caught event to the pending target, or
    // drops a learn that has caught nothing for longer than learnTimeoutMs. Returns true when
    // the maps changed (the caller then writes the controller file).
    bool commitLearn(juce::uint32 nowMs);

    // Every entry of the three maps := -1 (last values and the learn state stay as they are).
    void clear();

    // Every source mapped to code := -1.
    void forget(int code);

    // Fills the maps from a controller file; rows that don't name a valid target are skipped,
    // channels and numbers out of range are clamped. A missing, oversized or unparsable file
    // changes nothing.
    void read(const juce::File& file);

    // Several instances of the plug-in share one controller file. Takes in what the file holds
    // now wherever this map has not changed since it last read or wrote the file, and keeps
    // this map's own changes (a learn, a forgotten or cleared entry) where it has. A missing or
    // unreadable file changes nothing.
    void merge(const juce::File& file);

    // Writes the maps as the controller file, as every file is written (replaceFileContent). A
    // file already there that cannot be read is first kept beside it (under ".unreadable"), so
    // hand-made mappings are never lost. A write that fails leaves the file and the maps as they
    // were, and this map's changes count as unsaved still, so that the next write takes them.
    FileWrite write(const juce::File& file);

    // merge, then write: this map's changes join whatever other instances saved meanwhile.
    FileWrite save(const juce::File& file);

    // The first source mapped to code, e.g. "CC 74 ch2"; empty when none.
    juce::String label(int code) const;

    // One line per target that has a source, memories first, then the sound steps and the
    // parameters in table order.
    juce::StringArray describe() const;

    Table noteMap;
    Table ccMap;
    Table pcMap;
    std::array<int8_t, size> lastCcValue {}; // audio thread only: last value of each mapped controller

private:
    bool catchForLearn(int kind, int channel, int number, int value, int pendingTarget) noexcept;
    bool applyMapped(int kind, int channel, int number, int value) noexcept;
    void fireAction(int code) noexcept;
    void setParameter(int code, int value) noexcept;
    Table& tableOfKind(int eventKind);
    std::unique_ptr<juce::XmlElement> toXml() const;

    // The three maps' entries side by side: notes, then controllers, then program changes.
    using Entries = std::array<int16_t, 3 * size>;
    Entries entries() const;
    void setEntry(size_t i, int16_t code);
    // The file's entries (-1 where it maps nothing) into `into`; false, with `into` untouched,
    // when there is no document to read.
    static bool readFile(const juce::File& file, Entries& into);
    static void readRow(const juce::XmlElement& row, Entries& into);

    Mailboxes mail;
    std::array<juce::AudioProcessorParameter*, numParams> parameters {};
    Entries saved {}; // what the controller file held when this map last read or wrote it

    JUCE_DECLARE_NON_COPYABLE(ControllerMap)
};

} // namespace orx
