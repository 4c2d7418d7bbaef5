#include "engine/Effects/MultiDrive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(MultiDrive, CompensatesItsGainAndSaturatesFullScale)
{
    const float sqrt7 = std::sqrt(7.f);
    // The small-signal gain is only approximately linear: the curve bends by about 8/27 u^2.
    constexpr float smallSignalBend = 2e-3f;
    struct Case { float drive, in, out, tolerance; };
    const Case cases[] = {
        { 0.f, 0.3f, 0.3f, 0.f },                          // off: bit for bit
        { -1.f, -0.9f, -0.9f, 0.f },
        { 1.f, 1.f, 1.2f / sqrt7, 1e-7f },                 // u = 7, clamped to 3: full saturation
        { 1.f, -1.f, -1.2f / sqrt7, 1e-7f },
        { 1.f, 50.f, 1.2f / sqrt7, 1e-7f },
        { 1.f, 0.01f, 0.01f * 1.2f * sqrt7, 0.01f * 1.2f * sqrt7 * smallSignalBend },
        { 1e-6f, 0.01f, 0.012f, 0.012f * smallSignalBend }, // just above 0: close to 1.2
    };
    // One drive through every case: its gains follow each change of the setting.
    kyv::MultiDrive drive;
    for (const auto& c : cases)
    {
        float l = c.in, r = -c.in;
        drive.process(l, r, c.drive);
        EXPECT_NEAR(l, c.out, c.tolerance) << c.drive << " " << c.in;
        EXPECT_NEAR(r, -c.out, c.tolerance) << c.drive << " " << c.in;
    }
}

} // namespace
