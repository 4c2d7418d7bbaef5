#include "tools/sounddigest/SoundDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The exact sound is held to a committed digest: a short render of every factory sound and of
// the engine switch between categories, hashed bit for bit. A change anywhere in the engine, the
// loader or the patch assembly that alters one output bit names the renders it altered. When a
// change is meant to alter the sound, rewrite the file with the sounddigest tool and say so in
// the commit.
namespace
{

std::string readDigestFile()
{
    std::ifstream file(ORNIVA_SOURCE_DIR "/tests/data/sound-digests.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SoundDigest, EveryFactorySoundRendersExactlyAsCommitted)
{
    const auto committed = orx::digest::parse(readDigestFile());
    const auto rendered = orx::digest::renderAll();
    ASSERT_EQ(committed.size(), rendered.size()) << "the digest file does not list every render";

    int changed = 0;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        ASSERT_EQ(committed[i].name, rendered[i].name) << "line " << i + 1;
        if (committed[i].hash != rendered[i].hash)
        {
            ADD_FAILURE() << "the render of \"" << rendered[i].name << "\" changed";
            ++changed;
        }
    }
    EXPECT_EQ(changed, 0) << "if the sound is meant to change, run build/tools/sounddigest/sounddigest "
                             "and name the change in the commit message";
}

TEST(SoundDigest, HashSeesEveryBitOfEverySample)
{
    const std::vector<float> left { 0.25f, -0.5f }, right { 0.f, 1.f };
    const auto base = orx::digest::hashSamples(left, right);

    auto flipped = left;
    flipped[1] = std::nextafter(flipped[1], 0.f);
    EXPECT_NE(orx::digest::hashSamples(flipped, right), base);
    EXPECT_NE(orx::digest::hashSamples(left, { -0.f, 1.f }), base) << "the sign of zero counts";
    EXPECT_NE(orx::digest::hashSamples(right, left), base) << "the channels count apart";
}

} // namespace
