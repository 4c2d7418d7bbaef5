#include "engine/WaveBank.h"
#include "support/ReadAfterExit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

// Samples are generated in double and stored as float near unit scale.
constexpr double storedRounding = 1e-6;
// The table's scale factor is itself rounded to float, so its peak lands within an ulp or two of 1.
constexpr float peakRounding = 2.5e-7f;

const float* frameAt(const kyv::WaveBank::Table& table, int level, int frame)
{
    return table.data.data() + level * kyv::WaveBank::levelStride + frame * kyv::WaveBank::frameLength;
}

float framePeak(const float* frame)
{
    float peak = 0.f;
    for (int s = 0; s < kyv::WaveBank::frameLength; ++s)
        peak = std::max(peak, std::fabs(frame[s]));
    return peak;
}

// Amplitudes of harmonic n in sine and cosine phase, read from one stored cycle.
struct Partial
{
    double sine;
    double cosine;
};

Partial partial(const float* frame, int n)
{
    constexpr int length = kyv::WaveBank::frameLength;
    Partial p { 0.0, 0.0 };
    for (int s = 0; s < length; ++s)
    {
        const double angle = 2.0 * std::numbers::pi * n * s / length;
        p.sine += frame[s] * std::sin(angle);
        p.cosine += frame[s] * std::cos(angle);
    }
    p.sine *= 2.0 / length;
    p.cosine *= 2.0 / length;
    return p;
}

TEST(WaveBank, HoldsEightNamedTablesOf32FramesAt8Levels)
{
    const char* const names[] = {
        "Analog Morph", "Harmonic Sweep", "Vocal", "Digital Sync",
        "Pulse Width", "Glass Spectra", "Organ Fold", "Bit Grit",
    };
    const kyv::WaveBank& bank = kyv::waveBank();
    ASSERT_EQ(bank.tables.size(), 8u);
    for (size_t i = 0; i < bank.tables.size(); ++i)
    {
        EXPECT_STREQ(bank.tables[i].name, names[i]);
        EXPECT_STREQ(kyv::waveTableNames[i], names[i]);
        EXPECT_EQ(bank.tables[i].data.size(), 262144u) << names[i];
    }
    EXPECT_EQ(&kyv::waveBank(), &bank);
}

TEST(WaveBank, ScalesEachTableSoItsLoudestFramePeaksAtOne)
{
    struct Case
    {
        int table;
        int loudestFrame;
        double firstFramePeak; // level 0, after the table's scaling
    };
    const Case cases[] = {
        { 0, 31, 0.848190078 }, // a sine against the square's overshoot
        { 1, 31, 0.147204317 }, // one harmonic against 41
        { 2, 31, 0.538788971 },
        { 3, 28, 0.356177288 },
        { 4, 0, 1.0 },          // the widest pulse is the loudest
        { 5, 31, 0.546661386 },
        { 6, 31, 0.886415767 },
        { 7, 0, 1.0 },
    };
    const kyv::WaveBank& bank = kyv::waveBank();
    for (const Case& c : cases)
    {
        const kyv::WaveBank::Table& table = bank.tables[c.table];
        float peak = 0.f;
        int loudest = -1;
        for (int f = 0; f < kyv::WaveBank::frameCount; ++f)
        {
            const float p = framePeak(frameAt(table, 0, f));
            if (p > peak)
            {
                peak = p;
                loudest = f;
            }
        }
        EXPECT_NEAR(peak, 1.f, peakRounding) << table.name;
        EXPECT_EQ(loudest, c.loudestFrame) << table.name;
        EXPECT_NEAR(framePeak(frameAt(table, 0, 0)), c.firstFramePeak, storedRounding) << table.name;

        // Every frame of every level is one cycle of sines starting at phase 0.
        for (int k = 0; k < kyv::WaveBank::levelCount; ++k)
            for (int f = 0; f < kyv::WaveBank::frameCount; ++f)
                ASSERT_NEAR(frameAt(table, k, f)[0], 0.f, storedRounding) << table.name << " level " << k << " frame " << f;
    }
}

TEST(WaveBank, FramesCarryTheirSpectraInSinePhase)
{
    // Ratios of two read-back amplitudes of float samples.
    constexpr double ratioTolerance = 1e-5;
    struct Case
    {
        int table;
        int frame;
        int level;
        int reference; // harmonic the ratio is taken against
        int harmonic;
        double ratio;
    };
    const Case cases[] = {
        { 0, 0, 0, 1, 2, 0.0 }, // Analog Morph: frame 0 a pure sine
        { 0, 0, 0, 1, 3, 0.0 },
        { 0, 10, 0, 1, 3, -0.10672233115581947 }, // mostly triangle
        { 0, 10, 0, 1, 5, 0.038420039216095006 },
        { 0, 31, 0, 1, 3, 1.0 / 3.0 }, // frame 31 a square
        { 0, 31, 0, 1, 2, 0.0 },
        { 0, 31, 0, 1, 511, 1.0 / 511.0 },
        { 1, 15, 0, 1, 20, 1.0 / std::sqrt(20.0) }, // Harmonic Sweep: 20 harmonics at frame 15
        { 1, 15, 0, 1, 21, 0.0 },
        { 1, 31, 0, 1, 41, 1.0 / std::sqrt(41.0) },
        { 1, 31, 0, 1, 42, 0.0 },
        { 2, 0, 0, 1, 2, 0.7159992628300063 }, // Vocal: vowel A
        { 2, 0, 0, 1, 6, 7.169742125736583 },
        { 2, 31, 0, 1, 2, 1.8886651589603864 }, // vowel U
        { 2, 31, 0, 1, 8, 0.06017217686114201 },
        { 3, 0, 0, 1, 2, 0.0 }, // Digital Sync: the plain fundamental at K = 1
        { 3, 15, 0, 1, 2, -0.6030405405405407 },
        { 3, 15, 0, 1, 4, -1.859375000000002 },
        { 3, 31, 0, 8, 7, 0.0 }, // a lone 8th harmonic at K = 8
        { 3, 31, 0, 8, 9, 0.0 },
        { 4, 0, 0, 1, 3, -1.0 / 3.0 }, // Pulse Width: a square at duty 0.5
        { 4, 0, 0, 1, 2, 0.0 },
        { 4, 31, 0, 1, 2, 0.99556196460308 }, // duty 0.03
        { 5, 0, 0, 1, 3, 0.9546436285097192 }, // Glass Spectra: peak on harmonic 3
        { 5, 31, 0, 31, 1, 0.5053490119800186 }, // peak on harmonic 31
        { 6, 0, 0, 1, 2, 0.5 }, // Organ Fold: drawbars only
        { 6, 0, 0, 1, 8, 0.125 },
        { 6, 0, 0, 1, 5, 0.0 },
        { 6, 31, 0, 1, 5, 0.24 }, // odd harmonics faded in
        { 6, 31, 0, 1, 7, 1.2 / 7.0 },
        { 6, 31, 0, 1, 10, 0.0 },
        { 7, 0, 7, 1, 2, 1.0 / std::sqrt(2.0) }, // Bit Grit, level 7: harmonics 1 to 3 only
        { 7, 0, 7, 1, 3, 0.04 },
        { 7, 0, 7, 1, 4, 0.0 },
        { 7, 31, 0, 1, 16, 0.25 }, // every 16th harmonic stands out
        { 7, 31, 0, 1, 15, 0.008 },
    };
    const kyv::WaveBank& bank = kyv::waveBank();
    for (const Case& c : cases)
    {
        const kyv::WaveBank::Table& table = bank.tables[c.table];
        const float* frame = frameAt(table, c.level, c.frame);
        const Partial reference = partial(frame, c.reference);
        const Partial p = partial(frame, c.harmonic);
        EXPECT_NEAR(p.sine / reference.sine, c.ratio, ratioTolerance)
            << table.name << " frame " << c.frame << " level " << c.level << " harmonic " << c.harmonic;
        EXPECT_NEAR(p.cosine, 0.0, storedRounding) << table.name << " harmonic " << c.harmonic;
    }
}

TEST(WaveBank, LevelsKeepFewerHarmonicsAtTheSameScale)
{
    const kyv::WaveBank& bank = kyv::waveBank();
    const kyv::WaveBank::Table& square = bank.tables[0]; // frame 31: every odd harmonic
    const float* top = frameAt(square, 0, 31);
    const double fundamental = partial(top, 1).sine;
    for (int k = 0; k < kyv::WaveBank::levelCount; ++k)
    {
        const float* frame = frameAt(square, k, 31);
        const int highest = (512 >> k) - 1; // odd for every level
        EXPECT_NEAR(partial(frame, 1).sine, fundamental, storedRounding) << "level " << k;
        EXPECT_NEAR(partial(frame, highest).sine, fundamental / highest, storedRounding) << "level " << k;
        if (highest + 2 < kyv::WaveBank::frameLength / 2) // level 0 already reaches the frame's limit
            EXPECT_NEAR(partial(frame, highest + 2).sine, 0.0, storedRounding) << "level " << k;
    }

    // A lone 8th harmonic has nothing left at the levels that stop below it.
    const kyv::WaveBank::Table& sync = bank.tables[3];
    for (int k : { 6, 7 })
        EXPECT_LT(framePeak(frameAt(sync, k, 31)), storedRounding) << "level " << k;
}

// A host may end its process while its audio thread still plays: the bank stays readable after
// the exit handlers ran.
TEST(WaveBank, StaysReadableAfterTheExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where the bank is not built yet
    EXPECT_EXIT(testing_support::exitAndReadAgain(+[] { return kyv::waveBank().tables[3].data[12345]; }),
                testing::ExitedWithCode(0), "");
}

} // namespace
