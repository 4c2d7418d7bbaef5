#include "engine/Effects/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

struct Echoes
{
    std::vector<float> left, right; // output minus the dry input
};

Echoes impulseResponse(float sr, float timeSec, float feedback, float mix, int n)
{
    kyv::StereoDelay delay(sr);
    Echoes e;
    for (int i = 0; i < n; ++i)
    {
        const float x = i == 0 ? 1.f : 0.f;
        float l = x, r = x;
        delay.process(l, r, mix, timeSec, feedback);
        e.left.push_back(l - x);
        e.right.push_back(r - x);
    }
    return e;
}

// The one-pole tail of an echo never reaches 0 exactly (it settles on the smallest float the
// rounding can no longer reduce), so an echo counts from the first sample above this.
constexpr float silence = 1e-30f;

int firstAudible(const std::vector<float>& v, int from = 0)
{
    for (int i = from; i < static_cast<int>(v.size()); ++i)
        if (std::fabs(v[static_cast<std::size_t>(i)]) > silence)
            return i;
    return -1;
}

double sum(const std::vector<float>& v, int from, int to)
{
    double s = 0.0;
    for (int i = from; i < to; ++i)
        s += v[static_cast<std::size_t>(i)];
    return s;
}

TEST(StereoDelay, PingPongsADottedEighthAt120BpmLeftThenRight)
{
    // 48 kHz, 0.375 s: 18000 samples. The first echo comes back on the left after one delay,
    // then on the right after two (times the feedback), then on the left after three (times
    // the feedback squared); each pass through the 3800 Hz low-pass keeps the echo's area.
    constexpr float sr = 48000.f;
    constexpr float fb = 0.5f, mix = 0.8f;
    const Echoes e = impulseResponse(sr, 0.375f, fb, mix, 4 * 18000);

    EXPECT_EQ(firstAudible(e.left), 18000);
    EXPECT_EQ(firstAudible(e.right), 36000);
    EXPECT_EQ(firstAudible(e.left, 18000 + 9000), 54000);

    const float lpCoef = 1.f - std::exp(-23876.1055f / sr);
    EXPECT_FLOAT_EQ(e.left[18000], mix * lpCoef);

    // Areas of the three echoes: mix, mix x fb, mix x fb^2 (the filter has unity gain at DC;
    // the tails cut at the next echo leave well under 1e-5 behind).
    constexpr double areaTolerance = 1e-5;
    EXPECT_NEAR(sum(e.left, 18000, 36000), mix, areaTolerance);
    EXPECT_NEAR(sum(e.right, 36000, 54000), mix * fb, areaTolerance);
    EXPECT_NEAR(sum(e.left, 54000, 72000), mix * fb * fb, areaTolerance);
    EXPECT_NEAR(sum(e.left, 36000, 54000), 0.0, areaTolerance); // nothing on the left in between
}

TEST(StereoDelay, AHalfSampleDelayInterpolatesHalfway)
{
    // 0.375 s at 44100 Hz is 16537.5 samples: the impulse is read as two halves.
    constexpr float sr = 44100.f;
    const Echoes e = impulseResponse(sr, 0.375f, 0.f, 1.f, 17000);
    const float lpCoef = 1.f - std::exp(-23876.1055f / sr);
    EXPECT_EQ(firstAudible(e.left), 16537);
    EXPECT_FLOAT_EQ(e.left[16537], 0.5f * lpCoef);
    EXPECT_FLOAT_EQ(e.left[16538], 0.5f * lpCoef + (1.f - lpCoef) * 0.5f * lpCoef);
}

TEST(StereoDelay, ZeroMixFreezesTheLines)
{
    kyv::StereoDelay delay(48000.f);
    for (int i = 0; i < 1000; ++i)
    {
        float l = 0.5f, r = 0.5f;
        delay.process(l, r, 0.5f, 0.01f, 0.5f);
    }
    const int32_t pos = delay.a.pos;
    const float lpA = delay.lpA;
    float l = 0.3f, r = 0.2f;
    delay.process(l, r, 0.f, 0.01f, 0.5f);
    EXPECT_EQ(l, 0.3f);
    EXPECT_EQ(r, 0.2f);
    EXPECT_EQ(delay.a.pos, pos);
    EXPECT_EQ(delay.lpA, lpA);
}

} // namespace
