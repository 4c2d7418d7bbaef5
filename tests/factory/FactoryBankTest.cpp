/*
 * Checks the factory bank against two hand-written tables: one gives each category's position,
 * size, end names and tempos, the other the arpeggiator settings of the sounds that use it. The
 * tests read the bank through orx::factoryBank() and change nothing, so they can run in any order.
 * The layout test walks the categories in table order, because each run must begin where the one
 * before it ended. The arpeggiator test finds its sounds by name instead, so its table does not
 * depend on bank positions. The last test calls the bank from two threads and compares addresses.
 */
#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct OwnTempo
{
    const char* name;
    float bpm;
};

// One contiguous run of the bank. A sound is expected at sharedBpm unless ownTempos lists its
// name, so an empty ownTempos means the whole run has one tempo.
struct CategoryCase
{
    const char* category;
    // Must equal the sum of the counts in the rows above: LEAD starts at 61 because BASS holds 61
    // sounds, and PAD at 61 + 54 = 115. A changed count therefore shifts this value in every later
    // row.
    size_t first;
    size_t count;
    const char* firstName;
    const char* lastName;
    float sharedBpm;
    std::vector<OwnTempo> ownTempos; // the leading sounds voiced at a tempo of their own
};

// Rows stand in bank order, which the layout test relies on. Their counts add up to 684, the bank
// size that test demands.
const CategoryCase categoryCases[] = {
    { "BASS", 0, 61, "808 Glide Sub", "Neon Reese", 100.f,
      { { "808 Glide Sub", 140.f }, { "Acid Line", 128.f }, { "Deep Sub Legato", 78.f }, { "FM Slap Bass", 104.f },
        { "Grit Bass", 140.f }, { "Octave Pulse", 112.f }, { "Subterranean Ladder", 108.f },
        { "Talking Ladder", 96.f }, { "Titan Ladder", 92.f }, { "Velvet Reese", 84.f } } },
    { "LEAD", 61, 54, "Hyper Supersaw", "Velvet Whistle", 110.f,
      { { "Hyper Supersaw", 136.f }, { "Lead 37", 96.f }, { "Sync Scream", 120.f },
        { "Warm Varn Lead", 88.f } } },
    { "PAD", 115, 56, "Dark Motion Pad", "Slow Pad", 70.f,
      { { "Dark Motion Pad", 60.f }, { "Glory Pad", 60.f }, { "Motion Pad", 90.f }, { "PPG Sweep", 98.f },
        { "Vox Wave", 60.f }, { "Warm Rolling Pad", 60.f } } },
    { "STRINGS", 171, 52, "Ensemble 79", "Silver Cellos", 72.f, { { "Pulse Strings Warm", 64.f } } },
    { "BRASS", 223, 52, "Heavy Brass Swell", "Brass Stab", 110.f,
      { { "Heavy Brass Swell", 108.f }, { "Jump Brass", 116.f } } },
    { "KEYS", 275, 52, "FM Tine EP", "Warm Keys", 96.f, { { "FM Tine EP", 76.f }, { "Poly 5 Keys", 100.f } } },
    { "ORGAN", 327, 51, "Organ Fold", "Vintage Gospel", 100.f, { { "Organ Fold", 92.f } } },
    { "BELLS", 378, 52, "Crystal FM Bell", "Bright Rings", 80.f, { { "Crystal FM Bell", 70.f }, { "Ring Bell", 84.f } } },
    { "ARP", 430, 53, "Glass Pluck", "Cascade Loop", 120.f, { { "Glass Pluck", 110.f } } },
    { "FX", 483, 51, "Wind Sweep", "Strange Portal", 90.f, { { "Wind Sweep", 60.f } } },
    { "SYNTH", 534, 50, "Sunset Glow", "Turbo Fusion", 112.f, {} },
    { "MOTION", 584, 50, "Midnight Vortex", "Crystal Circuit", 120.f, {} },
    { "ATMOS", 634, 50, "Dreaming Halo", "Crystal Ether", 90.f, {} },
};

struct ArpCase
{
    const char* name;
    // FactoryCategoryTest.cpp gives names to these codes: 0 is up, 4 is random and 8 is broken.
    int mode;
    int octaves;
    // A tempo division code, not a number of steps: the 5 of "Glass Pluck" is div8 in
    // FactoryCategoryTest.cpp, the 2 of "Rolling Arp" is div16.
    int rate;
    float gate;
    float swing;
};

// Every sound that plays the arpeggiator: all of "ARP", then the 34 of "MOTION".
const ArpCase arpCases[] = {
    { "Glass Pluck", 0, 2, 5, 0.6f, 0.f },
    { "Random Pluck", 4, 2, 5, 0.5f, 0.f },
    { "Rolling Arp", 2, 2, 2, 0.5f, 0.f },
    { "Dancing Steps", 2, 3, 1, 0.544f, 0.f },
    { "Running Grid", 5, 2, 2, 0.642f, 0.f },
    { "Pulsing Runner", 0, 3, 2, 0.431f, 0.f },
    { "Rolling Loop", 4, 1, 1, 0.531f, 0.f },
    { "Turbo Stairs", 2, 2, 1, 0.469f, 0.f },
    { "Pulsing Stairs", 1, 1, 1, 0.397f, 0.f },
    { "Cosmic Pattern", 0, 2, 5, 0.588f, 0.f },
    { "Retro Cycle", 2, 3, 1, 0.437f, 0.f },
    { "Rolling Steps", 2, 3, 2, 0.385f, 0.f },
    { "Crystal Runner", 0, 2, 5, 0.439f, 0.f },
    { "Spiral Ladder", 3, 2, 2, 0.586f, 0.f },
    { "Bouncing Loop", 0, 1, 2, 0.578f, 0.f },
    { "Hypnotic Lights", 0, 1, 5, 0.38f, 0.f },
    { "Pulsing Loop", 0, 2, 5, 0.431f, 0.f },
    { "Digital Loop", 3, 1, 5, 0.435f, 0.f },
    { "Running Arp", 1, 2, 5, 0.396f, 0.f },
    { "Pulsing Machine", 0, 1, 5, 0.366f, 0.f },
    { "Liquid Ladder", 3, 2, 1, 0.528f, 0.f },
    { "Dancing Runner", 5, 1, 2, 0.664f, 0.f },
    { "Turbo Rain", 0, 1, 1, 0.524f, 0.f },
    { "Cascade Rain", 0, 3, 4, 0.377f, 0.f },
    { "Turbo Grid", 5, 2, 4, 0.561f, 0.f },
    { "Electric Motion", 1, 3, 4, 0.499f, 0.f },
    { "Dancing Ladder", 4, 3, 5, 0.465f, 0.f },
    { "Running Sequence", 4, 1, 4, 0.692f, 0.f },
    { "Bouncing Machine", 0, 3, 1, 0.532f, 0.f },
    { "Night Steps", 2, 2, 2, 0.665f, 0.f },
    { "Laser Steps", 2, 1, 1, 0.693f, 0.f },
    { "Turbo Steps", 4, 3, 1, 0.393f, 0.f },
    { "Neon Pulse", 5, 1, 5, 0.584f, 0.f },
    { "Neon Rain", 1, 2, 5, 0.635f, 0.f },
    { "Bouncing Rain", 5, 2, 2, 0.459f, 0.f },
    { "Bouncing Pulse", 2, 1, 4, 0.611f, 0.f },
    { "Retro Pattern", 1, 2, 1, 0.435f, 0.f },
    { "Cascade Cycle", 0, 2, 5, 0.47f, 0.f },
    { "Cascade Sequence", 0, 2, 1, 0.411f, 0.f },
    { "Night Arp", 0, 1, 5, 0.695f, 0.f },
    { "Bouncing Runner", 2, 3, 2, 0.376f, 0.f },
    { "Crystal Groove", 3, 2, 1, 0.417f, 0.f },
    { "Spiral Grid", 0, 2, 4, 0.384f, 0.f },
    { "Crystal Cycle", 0, 3, 2, 0.371f, 0.f },
    { "Digital Lights", 0, 2, 2, 0.633f, 0.f },
    { "Digital Pluck", 1, 3, 2, 0.583f, 0.f },
    { "Running Cycle", 0, 3, 1, 0.399f, 0.f },
    { "Turbo Lights", 3, 2, 5, 0.467f, 0.f },
    { "Neon Stairs", 4, 2, 2, 0.424f, 0.f },
    { "Rolling Pluck", 1, 2, 5, 0.678f, 0.f },
    { "Bouncing Pattern", 3, 1, 2, 0.579f, 0.f },
    { "Dancing Rain", 0, 1, 2, 0.397f, 0.f },
    { "Cascade Loop", 0, 1, 4, 0.58f, 0.f },
    { "Gravity Flow", 6, 1, 6, 0.3f, 0.f },
    { "Turbo Tides", 3, 3, 1, 0.5f, 0.f },
    { "Crystal Spin", 8, 2, 5, 0.523f, 0.f },
    { "Orbit Rotation", 7, 1, 5, 0.618f, 0.3f },
    { "Spinning Pulse", 6, 1, 2, 0.674f, 0.4f },
    { "Stereo Rotation", 6, 1, 2, 0.699f, 0.4f },
    { "Liquid Loop", 8, 2, 2, 0.564f, 0.4f },
    { "Stereo Bounce", 7, 1, 5, 0.53f, 0.4f },
    { "Wild Tides", 6, 1, 2, 0.524f, 0.f },
    { "Infinite Current", 7, 1, 5, 0.452f, 0.f },
    { "Spinning Machine", 8, 2, 1, 0.483f, 0.f },
    { "Pulsing Circuit", 2, 3, 2, 0.5f, 0.4f },
    { "Gravity Ride", 6, 1, 2, 0.41f, 0.f },
    { "Cosmic Gate", 3, 3, 1, 0.5f, 0.4f },
    { "Electric Engine", 7, 1, 5, 0.596f, 0.4f },
    { "Infinite Groove", 6, 1, 2, 0.811f, 0.f },
    { "Gravity Engine", 8, 2, 1, 0.494f, 0.f },
    { "Velvet Pulse", 6, 1, 2, 0.655f, 0.f },
    { "Urban Spin", 7, 1, 2, 0.526f, 0.f },
    { "Urban Circuit", 6, 1, 2, 0.465f, 0.f },
    { "Floating Flow", 6, 1, 2, 0.545f, 0.f },
    { "Pulsing Gate", 8, 2, 2, 0.616f, 0.f },
    { "Turbo Current", 8, 2, 1, 0.445f, 0.f },
    { "Wild Machine", 7, 1, 2, 0.516f, 0.f },
    { "Neon Spin", 3, 3, 2, 0.5f, 0.f },
    { "Velvet Tides", 7, 1, 2, 0.509f, 0.4f },
    { "Pulsing Cycle", 8, 2, 1, 0.491f, 0.4f },
    { "Golden Loop", 8, 2, 5, 0.646f, 0.25f },
    { "Golden Swirl", 8, 2, 1, 0.41f, 0.25f },
    { "Wild Current", 6, 1, 2, 0.814f, 0.f },
    { "Shadow Ride", 7, 1, 2, 0.531f, 0.25f },
    { "Floating Engine", 7, 1, 2, 0.567f, 0.25f },
    { "Wild Ride", 7, 1, 2, 0.644f, 0.4f },
    { "Crystal Circuit", 7, 1, 5, 0.494f, 0.f },
};

// Finds a sound by its exact, case-sensitive name with a linear scan. The result points into the
// bank itself and is null when nothing matches, so a caller has to check it before use. Among
// equal names the first would win.
const orx::FactoryPreset* findSound(const std::string& name)
{
    // The loop variable has to be a reference: with a copy, &p would be the address of a local
    // that is gone after the return.
    for (const orx::FactoryPreset& p : orx::factoryBank())
        if (name == p.name)
            return &p;
    return nullptr;
}

TEST(FactoryBank, HoldsTheCategoriesInContiguousRunsWithTheirNamesAndTempos)
{
    const auto& bank = orx::factoryBank();
    // Fatal on purpose, as the positions in the table mean nothing for a bank of another size.
    ASSERT_EQ(bank.size(), 684u);
    size_t expectedFirst = 0;
    for (const CategoryCase& c : categoryCases)
    {
        SCOPED_TRACE(c.category);
        // Checks the table against itself before it is used on the bank: ORGAN starts at 327 and
        // holds 51, so BELLS must start at 378.
        EXPECT_EQ(c.first, expectedFirst);
        expectedFirst = c.first + c.count;
        // Ends the test before the indexing below could run past the end of the bank.
        ASSERT_LE(c.first + c.count, bank.size());
        EXPECT_STREQ(bank[c.first].name, c.firstName);
        EXPECT_STREQ(bank[c.first + c.count - 1].name, c.lastName);
        for (size_t i = c.first; i < c.first + c.count; ++i)
        {
            const orx::FactoryPreset& p = bank[i];
            SCOPED_TRACE(p.name);
            EXPECT_STREQ(p.category, c.category);
            float bpm = c.sharedBpm;
            // The shared tempo stands unless a listed name matches. In BASS, "Acid Line" is listed
            // and expects 128, while "Neon Reese" is not and keeps 100.
            for (const OwnTempo& own : c.ownTempos)
                if (std::string(own.name) == p.name)
                    bpm = own.bpm;
            EXPECT_EQ(p.bpm, bpm);
        }
    }
    // Closes the last run: ATMOS ends at 634 + 50 = 684, so no sound is left over outside the
    // table.
    EXPECT_EQ(expectedFirst, bank.size());
}

TEST(FactoryBank, NamesAreUniqueAndPlain)
{
    std::set<std::string> seen;
    for (const orx::FactoryPreset& p : orx::factoryBank())
    {
        const std::string name = p.name;
        // insert reports false in second when the name is already in the set, which is how a
        // repeat shows up.
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        // "Lead 37" has 7 characters and sits exactly on this lower limit.
        EXPECT_GE(name.size(), 7u) << name;
        EXPECT_LE(name.size(), 21u) << name;
        // npos means that no character outside the set was found, so a hyphen, an apostrophe or an
        // accented letter fails here.
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "),
                  std::string::npos)
            << name;
    }
}

TEST(FactoryBank, ArpeggiatorSettingsAreTheListedOnesAndTheDefaultsElsewhere)
{
    std::set<std::string> arpSounds;
    for (const ArpCase& c : arpCases)
    {
        SCOPED_TRACE(c.name);
        const orx::FactoryPreset* p = findSound(c.name);
        // Fatal because the checks below dereference p.
        ASSERT_NE(p, nullptr);
        arpSounds.insert(c.name);
        EXPECT_TRUE(p->arpOn);
        EXPECT_EQ(p->arpMode, c.mode);
        EXPECT_EQ(p->arpOct, c.octaves);
        EXPECT_EQ(p->arpRate, c.rate);
        EXPECT_EQ(p->arpGate, c.gate);
        EXPECT_EQ(p->arpSwing, c.swing);
    }
    // The set drops repeats, so a total of 87 also proves that no sound is listed twice in
    // arpCases.
    ASSERT_EQ(arpSounds.size(), 53u + 34u);

    int arpCount = 0, motionArpCount = 0;
    for (const orx::FactoryPreset& p : orx::factoryBank())
    {
        SCOPED_TRACE(p.name);
        // Both counters are updated before the continue below; after it, the listed sounds would
        // be skipped and never counted.
        arpCount += std::string(p.category) == "ARP" ? 1 : 0;
        motionArpCount += std::string(p.category) == "MOTION" && p.arpOn ? 1 : 0;
        if (arpSounds.count(p.name) != 0)
            continue;
        // A sound outside the table must have the arpeggiator off and also carry the default
        // settings, so stray values behind a switched-off arpeggiator are caught too.
        EXPECT_FALSE(p.arpOn);
        EXPECT_EQ(p.arpMode, 0);
        EXPECT_EQ(p.arpOct, 1);
        EXPECT_EQ(p.arpRate, 2);
        EXPECT_EQ(p.arpGate, 0.6f);
        EXPECT_EQ(p.arpSwing, 0.f);
    }
    EXPECT_EQ(arpCount, 53);
    EXPECT_EQ(motionArpCount, 34);
}

TEST(FactoryBank, IsBuiltOnceAndSharedByEveryCaller)
{
    // Each thread writes a slot of its own, so the two writes need no lock.
    const std::vector<orx::FactoryPreset>* fromThreads[2] = {};
    std::thread a([&] { fromThreads[0] = &orx::factoryBank(); });
    std::thread b([&] { fromThreads[1] = &orx::factoryBank(); });
    // Both joins must come before the slots are read, since they order the threads' writes before
    // the comparisons.
    a.join();
    b.join();
    // Compares addresses, not contents: two equal banks built separately would still fail.
    EXPECT_EQ(fromThreads[0], &orx::factoryBank());
    EXPECT_EQ(fromThreads[1], &orx::factoryBank());
}

} // namespace
