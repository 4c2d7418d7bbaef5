#include "EditorHarness.h"
#include "processor/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using editor_testing::EditorHarness;

// What the on-screen keys send into the keyboard state, in order.
struct NoteLog : juce::MidiKeyboardState::Listener
{
    struct Event
    {
        bool on;
        int channel;
        int note;
        float velocity;
    };

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back({ true, channel, note, velocity });
    }
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back({ false, channel, note, velocity });
    }

    juce::String summary() const
    {
        juce::StringArray s;
        for (const auto& e : events)
            s.add((e.on ? "on " : "off ") + juce::String(e.note));
        return s.joinIntoString(", ");
    }

    std::vector<Event> events;
};

class KeysTest : public ::testing::Test
{
protected:
    KeysTest() { h.proc->keyboardState.addListener(&log); }
    ~KeysTest() override { h.proc->keyboardState.removeListener(&log); }

    orx::Keys& keys() { return h.panel().keys; }
    float kw() { return static_cast<float>(keys().getWidth()) / 29.f; }

    EditorHarness h;
    NoteLog log;
};

// 1326 x 220 at base 36: white keys kw = 45.72 wide, black keys 0.3 kw either side of a boundary
// and 0.6 of the height (132) deep, from 4 above the top.
TEST_F(KeysTest, BlackKeysAreTestedBeforeWhiteOnes)
{
    const float w = kw();
    struct Case
    {
        float x, y;
        int note;
    };
    const Case cases[] = {
        { w, 10.f, 37 },                      // on the C/C# boundary, high up: C#
        { w - 0.3f * w, 10.f, 37 },           // the black key's left edge
        { w - 0.3f * w - 0.01f, 10.f, 36 },   // just left of it: C
        { w + 0.3f * w - 0.01f, 10.f, 37 },
        { w + 0.3f * w, 10.f, 38 },           // its right edge belongs to D
        { w, 131.9f, 37 },
        { w, 132.f, 38 },                     // below the black keys: the white key under x
        { w - 1.f, 150.f, 36 },
        { w, -3.f, 37 },                      // just above the keyboard still finds the black key
        { 3.f * w, 10.f, 41 },                // E/F: no black key
        { 3.f * w - 0.5f, 10.f, 40 },
        { 7.f * w, 10.f, 48 },                // B/C: no black key
        { 8.f * w, 10.f, 49 },                // the next octave's C#
        { -5.f, 100.f, 36 },                  // left of the keyboard: its first key
        { 2000.f, 100.f, 84 },                // right of it: its last key
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys().noteAt({ c.x, c.y }), c.note) << c.x << ", " << c.y;
}

TEST_F(KeysTest, VelocityFollowsThePressHeight)
{
    struct Case
    {
        float y;
        float velocity;
    };
    const Case cases[] = { { 0.f, 0.35f }, { 110.f, 0.725f }, { 220.f * 13.f / 15.f, 1.f }, { 219.f, 1.f } };
    for (const auto& c : cases)
    {
        log.events.clear();
        h.click(keys(), { 2.5f * kw(), c.y });
        ASSERT_EQ(log.events.size(), 2u) << c.y;
        EXPECT_TRUE(log.events[0].on);
        EXPECT_EQ(log.events[0].channel, 1);
        EXPECT_NEAR(log.events[0].velocity, c.velocity, 1e-5f) << c.y; // a float ratio of pixels
        EXPECT_FALSE(log.events[1].on);
        EXPECT_EQ(log.events[1].velocity, 0.f);
    }
}

TEST_F(KeysTest, DraggingPlaysEachKeyAfterReleasingThePrevious)
{
    const float y = 200.f;
    h.down(keys(), { 0.5f * kw(), y });
    EXPECT_EQ(keys().heldNote, 36);
    h.drag(keys(), { 0.6f * kw(), 150.f }); // within one key: nothing, not even a new velocity
    h.drag(keys(), { 1.5f * kw(), y });
    h.drag(keys(), { 2.5f * kw(), y });
    h.drag(keys(), { 2.1f * kw(), 20.f }); // up onto the black key D#
    EXPECT_EQ(keys().heldNote, 39);
    h.up(keys(), { 2.1f * kw(), 20.f });
    EXPECT_EQ(keys().heldNote, -1);
    EXPECT_EQ(log.summary(), "on 36, off 36, on 38, off 38, on 40, off 40, on 39, off 39");
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE(h.proc->keyboardState.isNoteOnForChannels(0xffff, n)) << n;
}

// The window can close while the mouse still holds a key (a host closes the editor, the user
// closes it from the keyboard): the key is let go as it goes, not left sounding.
TEST_F(KeysTest, AKeyHeldWhenTheEditorClosesIsReleased)
{
    h.down(keys(), { 12.5f * kw(), 200.f });
    ASSERT_EQ(keys().heldNote, 57);
    h.editor.reset();
    EXPECT_EQ(log.summary(), "on 57, off 57");
    EXPECT_FALSE(h.proc->keyboardState.isNoteOnForChannels(0xffff, 57));
}

TEST_F(KeysTest, KeysAboveTheMidiRangeStaySilent)
{
    keys().baseNote = 84;
    h.down(keys(), { keys().getWidth() - 2.f, 200.f });
    EXPECT_EQ(keys().heldNote, 132);
    h.up(keys(), { keys().getWidth() - 2.f, 200.f });
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(keys().heldNote, -1);
}

TEST_F(KeysTest, APressedKeySoundsAtItsPitch)
{
    // One triangle, nothing that moves its pitch or colours it.
    juce::ValueTree plain("SOUND");
    plain.setProperty("name", "Plain", nullptr);
    h.proc->loadSoundState(plain);
    for (const auto& [id, value] : { std::pair { "o1shape", 0.f }, { "o2lvl", 0.f }, { "drift", 0.f },
                                     { "cutoff", 20000.f }, { "envamt", 0.f }, { "res", 0.f }, { "drive", 0.f } })
        h.proc->setValue(id, value);

    juce::AudioBuffer<float> buffer(2, editor_testing::testBlock);
    const auto render = [&](int blocks) {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            h.proc->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + editor_testing::testBlock);
        }
        return out;
    };
    render(2);

    h.down(keys(), { 12.5f * kw(), 200.f }); // white key 12: A above base 36 + 12, note 57
    ASSERT_EQ(keys().heldNote, 57);
    render(10); // past the attack
    const auto held = render(20);
    EXPECT_NEAR(processor_testing::measuredFrequency(held, 0), 220.0, 220.0 * 0.005);

    h.up(keys(), { 12.5f * kw(), 200.f });
    render(60); // the release dies away
    const auto after = render(4);
    float peak = 0.f;
    for (const float s : after)
        peak = std::max(peak, std::abs(s));
    EXPECT_LT(peak, 1e-3f);
}

} // namespace
