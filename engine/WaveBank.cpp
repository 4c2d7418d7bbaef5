/*
 * Synthesises the waveforms from sums of sines. For each frame a rule turns a position t from 0 to
 * 1 into harmonic amplitudes, and buildTable renders them once per level through an inverse FFT,
 * keeping fewer upper harmonics each time. The constructor pairs names with rules by index, and
 * waveBank constructs the shared instance on its first call. Each rule overwrites amplitudes 1 to
 * 512, so one buffer serves all frames of a table.
 */
#include "engine/WaveBank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <type_traits>
#include <vector>

namespace kyv
{

namespace
{

constexpr double pi = std::numbers::pi;
constexpr int harmonicCount = 512; // amplitudes a_1 .. a_512; level 0 plays up to 511

using Spectrum = std::array<double, harmonicCount + 1>; // index n = harmonic n; [0] unused
using Frame = std::vector<std::complex<double>>;

// In-place radix-2 inverse DFT without the 1/N factor: bit-reversed input order, stages of
// length 2, 4, .. N, twiddles e^(+2 pi i / length) advanced by repeated multiplication.
void inverseFft(Frame& x)
{
    const size_t n = x.size();
    // j steps through the bit-reversed values of i by adding 1 at the top bit and carrying
    // downwards: with n = 8, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1. This needs n to be a power of
    // two.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair turns up twice, so swapping without this test would undo itself.
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = 2.0 * pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> even = x[start + k];
                const std::complex<double> odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Sine, triangle, sawtooth and square, the four stations of "Analog Morph".
double morphStation(int station, int n)
{
    const bool odd = (n & 1) != 0;
    switch (station)
    {
        case 0: return n == 1 ? 1.0 : 0.0;
        // Signs alternate over the odd harmonics: n = 1 gives 8 / pi^2, n = 3 gives -8 / (9 pi^2).
        case 1: return odd ? (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * 8.0 / (pi * pi * n * n) : 0.0;
        case 2: return 2.0 / (pi * n);
        default: return odd ? 4.0 / (pi * n) : 0.0;
    }
}

void analogMorph(double t, Spectrum& a)
{
    const double x = 3.0 * t;
    // The cap keeps s + 1 a valid station at t = 1: x = 3 gives s = 2 and g = 1, the pure square.
    const int s = std::min(static_cast<int>(x), 2);
    const double g = x - s;
    for (int n = 1; n <= harmonicCount; ++n)
        a[n] = (1.0 - g) * morphStation(s, n) + g * morphStation(s + 1, n);
}

void harmonicSweep(double t, Spectrum& a)
{
    // Left fractional; harmonics enter one by one at full strength, from 1 at t = 0 to 41 at t =
    // 1.
    const double highest = 1.0 + 40.0 * t;
    for (int n = 1; n <= harmonicCount; ++n)
        a[n] = n <= highest ? 1.0 / std::sqrt(static_cast<double>(n)) : 0.0;
}

// A sawtooth through three formants gliding A -> E -> I -> O -> U.
void vocal(double t, Spectrum& a)
{
    constexpr double formants[5][3] = {
        { 800.0, 1150.0, 2900.0 }, // A
        { 400.0, 1600.0, 2700.0 }, // E
        { 270.0, 2140.0, 2950.0 }, // I
        { 450.0, 800.0, 2830.0 },  // O
        { 325.0, 700.0, 2530.0 },  // U
    };
    // A table has no pitch of its own, so this reference ties the formants to harmonic numbers:
    // the 800 Hz of A lies nearest harmonic 6 (780 Hz). The peaks therefore move with the played
    // note.
    constexpr double fundamentalHz = 130.0;
    const double x = 4.0 * t;
    const int s = std::min(static_cast<int>(x), 3);
    const double g = x - s;
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = (1.0 - g) * formants[s][i] + g * formants[s + 1][i];

    for (int n = 1; n <= harmonicCount; ++n)
    {
        const double h = fundamentalHz * n;
        const double r1 = (h - f[0]) / 80.0;
        const double r2 = (h - f[1]) / 120.0;
        const double r3 = (h - f[2]) / 160.0;
        a[n] = (2.0 / (pi * n)) * (1.0 / (1.0 + r1 * r1) + 0.6 / (1.0 + r2 * r2) + 0.3 / (1.0 + r3 * r3));
    }
}

// The spectrum of a sawtooth hard-synced at ratio K.
void digitalSync(double t, Spectrum& a)
{
    const double k = 1.0 + 7.0 * t;
    for (int n = 1; n <= harmonicCount; ++n)
    {
        const double offset = n - k;
        // 0.5 at the exact ratio (frames 0 and 31), not the sinc's limit 1.
        const double z = std::fabs(offset) < 1e-6 ? 0.5 : std::sin(pi * offset) / (pi * offset);
        a[n] = z * (k / n) * (2.0 / pi) * (n % 2 == 0 ? 0.85 : 1.0);
    }
}

void pulseWidth(double t, Spectrum& a)
{
    // At duty 0.5 the even harmonics vanish; at 0.03 the first null rises to about harmonic 33.
    // Amplitudes can be negative, which inverts that sine.
    const double duty = 0.5 - 0.47 * t;
    for (int n = 1; n <= harmonicCount; ++n)
        a[n] = (4.0 / (pi * n)) * std::sin(pi * n * duty);
}

void glassSpectra(double t, Spectrum& a)
{
    const double peak = 3.0 + 28.0 * t;
    for (int n = 1; n <= harmonicCount; ++n)
    {
        const double r = (n - peak) / 2.2;
        a[n] = 1.0 / (1.0 + r * r);
    }
    // Keeps a fundamental once the peak has moved away. The loop has just rewritten a[1], so this
    // does not build up over frames.
    a[1] += 0.5;
}

void organFold(double t, Spectrum& a)
{
    const double fade = 1.2 * std::pow(t, 1.5);
    for (int n = 1; n <= harmonicCount; ++n)
    {
        const bool drawbar = n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8;
        if (drawbar)
            a[n] = 1.0 / n;
        else
            a[n] = n % 2 == 1 ? fade / n : 0.0;
    }
}

void bitGrit(double t, Spectrum& a)
{
    // Truncation gives whole spacings, from every 2nd harmonic at t = 0 to every 16th at t = 1.
    const int every = static_cast<int>(14.0 * t) + 2;
    a[1] = 1.0;
    for (int n = 2; n <= harmonicCount; ++n)
        a[n] = n % every == 0 ? 1.0 / std::sqrt(static_cast<double>(n)) : 0.12 / n;
}

using SpectrumRule = void (*)(double, Spectrum&);
// The order must match waveTableNames: a patch stores the index, so a moved rule would change the
// sound behind a name.
constexpr std::array<SpectrumRule, 8> spectrumRules {
    analogMorph, harmonicSweep, vocal, digitalSync, pulseWidth, glassSpectra, organFold, bitGrit,
};

// Writes every sample of the table.
void buildTable(WaveBank::Table& table, const char* name, SpectrumRule rule)
{
    table.name = name;
    Spectrum amplitudes {};
    Frame frame(WaveBank::frameLength);
    double peak = 0.0;

    for (int f = 0; f < WaveBank::frameCount; ++f)
    {
        const double t = static_cast<double>(f) / (WaveBank::frameCount - 1);
        rule(t, amplitudes);
        for (int k = 0; k < WaveBank::levelCount; ++k)
        {
            // Levels end at harmonic 511, 255, and so on down to 3. Staying below 512 keeps n and
            // 1024 - n in separate bins.
            const int highest = (harmonicCount >> k) - 1;
            std::fill(frame.begin(), frame.end(), std::complex<double>(0.0, 0.0));
            for (int n = 1; n <= highest; ++n)
            {
                // The two conjugate bins add up to amplitude * sin(2 pi n s / 1024), so the result
                // is real apart from rounding.
                frame[n] = { 0.0, -0.5 * amplitudes[n] };
                frame[WaveBank::frameLength - n] = { 0.0, 0.5 * amplitudes[n] };
            }
            inverseFft(frame);

            float* out = table.data.data() + k * WaveBank::levelStride + f * WaveBank::frameLength;
            for (int s = 0; s < WaveBank::frameLength; ++s)
            {
                const double x = frame[s].real();
                out[s] = static_cast<float>(x);
                if (k == 0)
                    peak = std::max(peak, std::fabs(x));
            }
        }
    }

    // Applied only after the last frame, when the peak over all level-0 frames is known. A silent
    // table keeps factor 1 instead of dividing by zero.
    const float scale = peak > 0.0 ? static_cast<float>(1.0 / peak) : 1.f;
    for (float& sample : table.data)
        sample *= scale;
}

} // namespace

WaveBank::WaveBank()
{
    for (size_t i = 0; i < tables.size(); ++i)
        buildTable(tables[i], waveTableNames[i], spectrumRules[i]);
}

const WaveBank& waveBank()
{
    // Nothing to destroy, like the step table: a render may still read it while the process exits.
    static_assert(std::is_trivially_destructible_v<WaveBank>);
    static const WaveBank bank;
    return bank;
}

} // namespace kyv
