#include "engine/Effects/Reverb.h"
#include "engine/Xorshift32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

constexpr float sr = 48000.f;

struct Response
{
    std::vector<float> left, right; // the wet part: output minus the dry share
};

Response impulseResponse(float mix, float size, int n)
{
    kyv::Reverb reverb(sr);
    Response resp;
    for (int i = 0; i < n; ++i)
    {
        const float x = i == 0 ? 1.f : 0.f;
        float l = x, r = x;
        reverb.process(l, r, mix, size);
        resp.left.push_back(l - x * (1.f - 0.5f * mix));
        resp.right.push_back(r - x * (1.f - 0.5f * mix));
    }
    return resp;
}

int firstNonZero(const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.f)
            return static_cast<int>(i);
    return -1;
}

double energy(const std::vector<float>& v, double fromSec, double toSec)
{
    double e = 0.0;
    for (auto i = static_cast<std::size_t>(fromSec * sr); i < static_cast<std::size_t>(toSec * sr); ++i)
        e += double(v[i]) * v[i];
    return e;
}

TEST(Reverb, FirstReflectionsArriveAfterThePreDelayAndTheLineLengths)
{
    // The pre-delayed impulse enters every line at sample 1199 (25 ms, read one sample after the
    // write). Line i returns it once its modulated read position, n - (len + 0.6 ms x sin), passes
    // that sample; line 0 is the shortest on the left (even lines, negative injection), line 1 on
    // the right (odd lines, positive injection).
    const Response resp = impulseResponse(1.f, 0.8f, 6000);
    struct Case { const std::vector<float>& side; int line; float sign; };
    const Case cases[] = { { resp.left, 0, -1.f }, { resp.right, 1, 1.f } };
    for (const auto& c : cases)
    {
        const double len = [&] { const float t[] = { 0.0297f, 0.0371f }; return double(t[c.line] * sr * 1.6f); }();
        const double w = (0.3 + 0.07 * c.line) * 2.0 * std::numbers::pi / sr;
        int expected = 0;
        while (expected - (len + 0.0006 * sr * std::sin(c.line + (expected + 1) * w)) <= 1198.0)
            ++expected;
        const int arrival = firstNonZero(c.side);
        EXPECT_NEAR(arrival, expected, 1) << "line " << c.line;
        EXPECT_EQ(std::copysign(1.f, c.side[static_cast<std::size_t>(arrival)]), c.sign) << "line " << c.line;
    }
    // Until then only half of the dry signal is heard.
    kyv::Reverb reverb(sr);
    float l = 1.f, r = 0.5f;
    reverb.process(l, r, 1.f, 0.5f);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(r, 0.25f);
}

TEST(Reverb, DecayGrowsWithSize)
{
    double previous = 0.0;
    for (const float size : { 0.f, 0.25f, 0.5f, 0.75f, 1.f })
    {
        const Response resp = impulseResponse(1.f, size, static_cast<int>(2.0 * sr));
        const double late = energy(resp.left, 1.0, 2.0) + energy(resp.right, 1.0, 2.0);
        const double early = energy(resp.left, 0.0, 0.5) + energy(resp.right, 0.0, 0.5);
        const double ratio = late / early;
        EXPECT_GT(ratio, 2.0 * previous) << size;
        previous = ratio;
    }
}

TEST(Reverb, DampingDarkensTheTail)
{
    // Brightness: the energy of the first difference against the energy of the signal. Each
    // pass through the lines' 6 kHz low-pass takes more of the highs.
    auto brightness = [](const std::vector<float>& v, double fromSec, double toSec) {
        double diff = 0.0, total = 0.0;
        for (auto i = static_cast<std::size_t>(fromSec * sr); i < static_cast<std::size_t>(toSec * sr); ++i)
        {
            const double d = double(v[i]) - v[i - 1];
            diff += d * d;
            total += double(v[i]) * v[i];
        }
        return diff / total;
    };
    const Response resp = impulseResponse(1.f, 1.f, static_cast<int>(3.0 * sr));
    const double early = brightness(resp.left, 0.05, 0.25);
    const double middle = brightness(resp.left, 0.8, 1.2);
    const double late = brightness(resp.left, 2.2, 2.8);
    EXPECT_LT(middle, 0.5 * early);
    EXPECT_LT(late, middle);
}

TEST(Reverb, StaysFiniteUnderAMinuteOfFullScaleNoiseAtMaximumSize)
{
    kyv::Reverb reverb(sr);
    uint32_t seed = 1234;
    float peak = 0.f;
    bool finite = true;
    for (int i = 0; i < 60 * 48000; ++i)
    {
        float l = kyv::xorshift32(seed), r = kyv::xorshift32(seed);
        reverb.process(l, r, 1.f, 1.f);
        finite = finite && std::isfinite(l) && std::isfinite(r);
        peak = std::max({ peak, std::fabs(l), std::fabs(r) });
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(peak, 20.f);
}

TEST(Reverb, ZeroMixFreezesEverything)
{
    kyv::Reverb reverb(sr);
    for (int i = 0; i < 3000; ++i)
    {
        float l = 0.3f, r = -0.1f;
        reverb.process(l, r, 0.5f, 0.5f);
    }
    const float c = reverb.lfoC[2], damp = reverb.damp[4];
    const int32_t pos = reverb.pre.pos;
    float l = 0.2f, r = 0.1f;
    reverb.process(l, r, 0.f, 0.5f);
    EXPECT_EQ(l, 0.2f);
    EXPECT_EQ(r, 0.1f);
    EXPECT_EQ(reverb.lfoC[2], c);
    EXPECT_EQ(reverb.damp[4], damp);
    EXPECT_EQ(reverb.pre.pos, pos);
}

} // namespace
