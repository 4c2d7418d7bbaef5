#include "engine/Osc.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

namespace
{

// The oscillator runs at twice the output rate and is brought down by a 127-tap windowed-sinc
// decimator, as in the engine. Frequencies are chosen to sit exactly on an analysis bin and the
// increment is an exact binary fraction, so the decimated signal repeats exactly every
// analysisLength samples: a plain (rectangular) transform then shows every harmonic and every
// alias as one clean line, without window leakage.
constexpr double outputRate = 48000.0;
constexpr int analysisLength = 65536;                // output samples, 0.73 Hz per bin
constexpr int oversampledLength = 2 * analysisLength; // one exact period at 96 kHz
constexpr int decimatorTaps = 127;
constexpr double decimatorCutoff = 0.43;             // of the output rate
constexpr double measuredBandHz = 20000.0;           // below the decimator's cut-off
constexpr double harmonicCheckHz = 17000.0;          // the decimator is flat to 0.001 dB up to here

double binHz(int bin)
{
    return bin * outputRate / analysisLength;
}

std::array<double, decimatorTaps> decimatorKernel()
{
    constexpr double pi = std::numbers::pi;
    const double fc = decimatorCutoff * outputRate / (2.0 * outputRate); // cycles per 96 kHz sample
    constexpr int centre = decimatorTaps / 2;
    std::array<double, decimatorTaps> h {};
    double sum = 0.0;
    for (int k = 0; k < decimatorTaps; ++k)
    {
        const double a = k - centre;
        const double sinc = a == 0.0 ? 2.0 * fc : std::sin(2.0 * pi * fc * a) / (pi * a);
        const double window = 0.42 - 0.5 * std::cos(2.0 * pi * k / (decimatorTaps - 1))
                              + 0.08 * std::cos(4.0 * pi * k / (decimatorTaps - 1));
        h[k] = sinc * window;
        sum += h[k];
    }
    for (double& tap : h)
        tap /= sum;
    return h;
}

// Magnitudes of one exact period of the decimated oscillator.
std::vector<double> decimatedSpectrum(float shape, int fundamentalBin)
{
    const float inc = static_cast<float>(fundamentalBin) / static_cast<float>(oversampledLength);
    const auto h = decimatorKernel();

    // Let the oscillator's delay and the decimator fill before the measured period.
    constexpr int settle = 1024;
    std::vector<double> oversampled(settle + oversampledLength + decimatorTaps);
    kyv::Osc osc;
    for (double& sample : oversampled)
    {
        bool wrapped = false;
        float frac = 0.f;
        sample = osc.tick(inc, shape, 0.f, wrapped, frac, -1.f);
    }

    std::vector<std::complex<double>> decimated(analysisLength);
    for (int m = 0; m < analysisLength; ++m)
    {
        double acc = 0.0;
        for (int k = 0; k < decimatorTaps; ++k)
            acc += h[k] * oversampled[settle + 2 * m + k];
        decimated[m] = acc;
    }
    testing_support::fft(decimated);

    std::vector<double> magnitude(analysisLength / 2);
    for (size_t b = 0; b < magnitude.size(); ++b)
        magnitude[b] = std::abs(decimated[b]);
    return magnitude;
}

double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

TEST(OscAliasing, HarmonicsFollowOneOverNAndAliasesStayFarBelow)
{
    // A harmonic's level may differ from 1/n by this much; the oscillator and the decimator keep
    // every harmonic below 17 kHz within 0.001 dB of it, so a dull oscillator shows at once.
    constexpr double harmonicToleranceDb = 0.05;
    struct Case
    {
        const char* what;
        float shape;
        int fundamentalBin;
        bool oddHarmonicsOnly;
        double aliasFloorDb; // every non-harmonic line stays at least this far below the fundamental
    };
    // The floors sit 10 dB under the strongest non-harmonic line measured (saw 132 and 119 dB
    // down, square 141 and 130 dB): room for rounding, not for a weaker band-limiting.
    const Case cases[] = {
        { "saw at 440 Hz", 1.f, 601, false, 122.0 },    // 440.2 Hz
        { "square at 440 Hz", 2.f, 601, true, 131.0 },
        { "saw at 5 kHz", 1.f, 6827, false, 109.0 },    // 5000.2 Hz
        { "square at 5 kHz", 2.f, 6827, true, 120.0 },
    };
    const int lastBin = static_cast<int>(measuredBandHz * analysisLength / outputRate);
    for (const Case& c : cases)
    {
        const std::vector<double> magnitude = decimatedSpectrum(c.shape, c.fundamentalBin);
        const double fundamental = magnitude[c.fundamentalBin];

        double worstAliasDb = -300.0;
        double worstAliasHz = 0.0;
        int harmonicsChecked = 0;
        for (int b = 1; b <= lastBin; ++b) // DC is no alias (the engine removes it later)
        {
            const double levelDb = decibels(magnitude[b] / fundamental);
            const int n = b / c.fundamentalBin;
            const bool onHarmonic = b % c.fundamentalBin == 0;
            const bool soundingHarmonic = onHarmonic && ! (c.oddHarmonicsOnly && n % 2 == 0);
            if (soundingHarmonic)
            {
                if (n > 1 && binHz(b) < harmonicCheckHz) // the fundamental is the reference itself
                {
                    EXPECT_NEAR(levelDb, decibels(1.0 / n), harmonicToleranceDb) << c.what << ", harmonic " << n;
                    ++harmonicsChecked;
                }
                continue;
            }
            if (levelDb > worstAliasDb)
            {
                worstAliasDb = levelDb;
                worstAliasHz = binHz(b);
            }
        }
        std::printf("%s: strongest non-harmonic line %.1f dB at %.0f Hz\n", c.what, worstAliasDb, worstAliasHz);
        EXPECT_LE(worstAliasDb, -c.aliasFloorDb) << c.what << " at " << worstAliasHz << " Hz";
        EXPECT_GE(harmonicsChecked, c.oddHarmonicsOnly ? 1 : 2) << c.what;
    }
}

} // namespace
