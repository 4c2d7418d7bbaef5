#include "engine/ArpPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using kyv::PlayedKey;

// The notes of `count` successive steps from index 0 and a fresh generator; the notes of one
// step are joined with '+'.
std::vector<std::string> playSteps(const std::vector<PlayedKey>& held, int32_t mode, int32_t octaves, int count)
{
    std::vector<PlayedKey> scratch, list, notes;
    int64_t index = 0;
    uint32_t rng = 12345;
    std::vector<std::string> steps;
    for (int s = 0; s < count; ++s)
    {
        kyv::buildArpList(held, mode, octaves, scratch, list);
        kyv::chooseArpNotes(list, held, mode, index, rng, scratch, notes);
        std::string step;
        for (const PlayedKey& k : notes)
            step += (step.empty() ? "" : "+") + std::to_string(k.note);
        steps.push_back(step);
    }
    return steps;
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + ' ')
        if (c == ' ')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    return words;
}

// E4, C4, G4 in that press order.
const std::vector<PlayedKey> pressedChord { { 64, 0.5f }, { 60, 0.6f }, { 67, 0.7f } };

TEST(ArpPattern, StepsWalkEachPatternOverTheHeldChord)
{
    struct Case
    {
        int32_t mode;
        int32_t octaves;
        std::vector<PlayedKey> held;
        const char* steps;
    };
    const Case cases[] = {
        // two octaves: the list is 60 64 67 72 76 79 (64 60 67 76 72 79 as played)
        { kyv::arp::up, 2, pressedChord, "60 64 67 72 76 79 60" },
        { kyv::arp::down, 2, pressedChord, "79 76 72 67 64 60 79" },
        { kyv::arp::upDown, 2, pressedChord, "60 64 67 72 76 79 76 72 67 64 60" },
        { kyv::arp::downUp, 2, pressedChord, "79 76 72 67 64 60 64 67 72 76 79" },
        { kyv::arp::random, 2, pressedChord, "60 60 76 67 79 72 64 72" },
        { kyv::arp::asPlayed, 2, pressedChord, "64 60 67 76 72 79 64" },
        { kyv::arp::chord, 2, pressedChord, "60+64+67+72+76+79 60+64+67+72+76+79" },
        { kyv::arp::bassChord, 2, pressedChord, "48 60+64+67 48 60+64+67" },
        { kyv::arp::broken, 2, pressedChord, "48 60 64 67 72 76 79 48" },
        // one octave
        { kyv::arp::up, 1, pressedChord, "60 64 67 60" },
        { kyv::arp::down, 1, pressedChord, "67 64 60 67" },
        { kyv::arp::upDown, 1, pressedChord, "60 64 67 64 60" },
        { kyv::arp::downUp, 1, pressedChord, "67 64 60 64 67" },
        { kyv::arp::random, 1, pressedChord, "60 60 64 67 67 60 64 60" },
        { kyv::arp::asPlayed, 1, pressedChord, "64 60 67 64" },
        { kyv::arp::chord, 1, pressedChord, "60+64+67" },
        { kyv::arp::bassChord, 3, pressedChord, "48 60+64+67 48" }, // octaves do not widen the chord
        { kyv::arp::broken, 1, pressedChord, "48 60 64 67 48" },
        // four octaves, and the clamp of the octave count
        { kyv::arp::up, 4, { { 60, 1.f } }, "60 72 84 96 60" },
        { kyv::arp::up, 9, { { 60, 1.f } }, "60 72 84 96 60" },
        { kyv::arp::up, 0, { { 60, 1.f }, { 64, 1.f } }, "60 64 60" },
        { kyv::arp::up, -3, { { 60, 1.f } }, "60 60" },
        // a chord wider than an octave is repeated, not merged
        { kyv::arp::up, 2, { { 60, 1.f }, { 76, 1.f } }, "60 76 72 88 60" },
        // notes above 127 are left out
        { kyv::arp::up, 3, { { 120, 1.f } }, "120 120" },
        // the same note from two keys plays once per pass; as played, a later repeat stays
        { kyv::arp::up, 1, { { 60, 1.f }, { 64, 1.f }, { 60, 1.f } }, "60 64 60 64" },
        { kyv::arp::asPlayed, 1, { { 60, 1.f }, { 64, 1.f }, { 60, 1.f } }, "60 64 60 60" },
        { kyv::arp::asPlayed, 1, { { 60, 1.f }, { 60, 1.f }, { 64, 1.f } }, "60 64 60" },
        // two notes: up/down is up, down/up is down
        { kyv::arp::upDown, 1, { { 60, 1.f }, { 64, 1.f } }, "60 64 60 64" },
        { kyv::arp::downUp, 1, { { 60, 1.f }, { 64, 1.f } }, "64 60 64 60" },
        // the bass note stops at 0
        { kyv::arp::broken, 1, { { 7, 1.f } }, "0 7 0" },
        // other values play up
        { 9, 1, pressedChord, "60 64 67 60" },
        { -1, 1, pressedChord, "60 64 67 60" },
        // nothing held: nothing plays
        { kyv::arp::up, 1, {}, "" },
        { kyv::arp::bassChord, 1, {}, "" },
    };
    for (const Case& c : cases)
    {
        const auto expected = split(c.steps);
        const int count = expected.empty() ? 2 : static_cast<int>(expected.size());
        auto played = playSteps(c.held, c.mode, c.octaves, count);
        if (expected.empty())
            EXPECT_EQ(played, std::vector<std::string>(2, "")) << "mode " << c.mode;
        else
            EXPECT_EQ(played, expected) << "mode " << c.mode << ", octaves " << c.octaves;
    }
}

TEST(ArpPattern, EqualNotesKeepTheFirstPressedKeysVelocity)
{
    const std::vector<PlayedKey> held { { 64, 0.3f }, { 60, 0.9f }, { 64, 0.7f } };
    std::vector<PlayedKey> scratch, list;
    kyv::buildArpList(held, kyv::arp::up, 1, scratch, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].note, 64);
    EXPECT_EQ(list[1].vel, 0.3f);
}

TEST(ArpPattern, TheBassNoteTakesTheLowestKeysVelocity)
{
    std::vector<PlayedKey> scratch, list, notes;
    int64_t index = 0;
    uint32_t rng = 12345;
    kyv::buildArpList(pressedChord, kyv::arp::bassChord, 1, scratch, list);
    kyv::chooseArpNotes(list, pressedChord, kyv::arp::bassChord, index, rng, scratch, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 48);
    EXPECT_EQ(notes[0].vel, 0.6f);
}

TEST(ArpPattern, TheWalkContinuesWhereAnotherPatternLeftIt)
{
    // Random uses the generator only; the walk index is where up left it.
    std::vector<PlayedKey> scratch, list, notes;
    int64_t index = 0;
    uint32_t rng = 12345;
    kyv::buildArpList(pressedChord, kyv::arp::up, 1, scratch, list);
    kyv::chooseArpNotes(list, pressedChord, kyv::arp::up, index, rng, scratch, notes);
    kyv::chooseArpNotes(list, pressedChord, kyv::arp::random, index, rng, scratch, notes);
    EXPECT_EQ(index, 1);
    EXPECT_NE(rng, 12345u);
    kyv::chooseArpNotes(list, pressedChord, kyv::arp::up, index, rng, scratch, notes);
    EXPECT_EQ(notes[0].note, 64);
}

TEST(ArpPattern, AccentLiftsTheStepsOnTheBeatAndSoftensTheOthers)
{
    struct Case
    {
        double pos;
        float stepBeats;
        float accent;
        float vel;
        float expected;
    };
    const Case cases[] = {
        { 0.0, 0.25f, 1.f, 0.5f, 0.5f * 1.3f },
        { 1.0, 0.25f, 1.f, 0.5f, 0.5f * 1.3f },
        { 0.25, 0.25f, 1.f, 0.5f, 0.5f * 0.8f },
        { 0.75, 0.25f, 1.f, 0.5f, 0.5f * 0.8f },
        { 0.124, 0.25f, 1.f, 0.5f, 0.5f * 1.3f },  // within half a step of the beat
        { 0.125, 0.25f, 1.f, 0.5f, 0.5f * 0.8f },
        { 0.9999995, 0.25f, 1.f, 0.5f, 0.5f * 1.3f }, // a hair before the beat counts as on it
        { 3.0, 1.f, 1.f, 0.5f, 0.5f * 1.3f },      // step length 1: every grid step is on a beat
        { 2.0, 0.25f, 1.f, 0.9f, 1.f },            // at most 1
        { 2.0, 0.25f, 0.5f, 0.5f, 0.5f * (1.f + 0.3f * 0.5f) },
        { 2.25, 0.25f, 0.f, 0.5f, 0.5f },          // no accent
        { 2.25, 0.25f, 0.f, 0.01f, 0.05f },        // at least 0.05, with or without accent
        { -0.25, 0.25f, 1.f, 0.5f, 0.5f * 1.3f },  // negative positions: a negative fraction
    };
    for (const Case& c : cases)
    {
        std::vector<PlayedKey> notes { { 60, c.vel } };
        kyv::applyAccent(notes, c.pos, c.stepBeats, c.accent);
        EXPECT_EQ(notes[0].vel, c.expected) << "pos " << c.pos << ", step " << c.stepBeats;
    }
}

} // namespace
