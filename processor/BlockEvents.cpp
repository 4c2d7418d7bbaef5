#include "processor/BlockEvents.h"

namespace orx
{
namespace
{
// Bytes a three-byte event takes in a MIDI buffer: its position, its size and its data.
constexpr int bufferBytesPerNote = 4 + 2 + 3;

constexpr int allNotesOffController = 123;

// The events the keyboard state reads: note-ons, note-offs and all-notes-off.
bool isForKeyboard(const juce::uint8* data, int numBytes)
{
    if (numBytes != 3)
        return false;
    const int kind = data[0] & 0xf0;
    return kind == 0x80 || kind == 0x90 || (kind == 0xb0 && data[1] == allNotesOffController);
}
} // namespace

void BlockEvents::prepare()
{
    hostEvents.reserve(maxHostEvents);
    screenEvents.reserve(maxScreenEvents);
    keyboardNotePositions.reserve(maxHostEvents);
    keyboardMidi.ensureSize(static_cast<size_t>((maxHostEvents + maxScreenEvents) * bufferBytesPerNote));
}

void BlockEvents::clear() noexcept
{
    hostEvents.clear();
    screenEvents.clear();
    keyboardNotePositions.clear();
    keyboardMidi.clear();
}

void BlockEvents::addHostEvent(const juce::MidiMessageMetadata& event) noexcept
{
    if (hostEvents.size() >= static_cast<size_t>(maxHostEvents))
        return;
    hostEvents.push_back({ event.samplePosition, event.numBytes, event.data });
    if (isForKeyboard(event.data, event.numBytes))
    {
        keyboardMidi.addEvent(event.data, event.numBytes, event.samplePosition);
        keyboardNotePositions.push_back(event.samplePosition);
    }
}

void BlockEvents::mergeScreenKeys(juce::MidiKeyboardState& keyboardState, int numSamples)
{
    keyboardState.processNextMidiBuffer(keyboardMidi, 0, numSamples, true);

    // The toolkit adds each queued event after every event already at its position, so at each
    // position the host's notes come first: whatever is not the next host note was queued.
    auto nextHostNote = keyboardNotePositions.begin();
    for (const auto event : keyboardMidi)
    {
        if (nextHostNote != keyboardNotePositions.end() && *nextHostNote == event.samplePosition)
            ++nextHostNote;
        else if (screenEvents.size() < static_cast<size_t>(maxScreenEvents))
            screenEvents.push_back({ event.samplePosition, event.numBytes, event.data });
    }
}

} // namespace orx
