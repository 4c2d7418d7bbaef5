#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

// Spectral measurements for the engine tests: find the strongest line of a signal by search,
// and read the amplitude of a line at a known frequency.
namespace testing_support
{

// Radix-2 forward transform, in place; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        for (std::size_t k = 0; k < length / 2; ++k)
        {
            const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
            for (std::size_t start = 0; start < n; start += length)
            {
                const std::complex<double> even = x[start + k];
                const std::complex<double> odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
}

inline double hann(std::size_t n, std::size_t length)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length));
}

// Hann-windowed single-bin transform of x[start .. start + length) at freq, scaled so that a
// sine of amplitude A at freq reads A in magnitude.
inline std::complex<double> lineAt(const std::vector<float>& x, std::size_t start, std::size_t length, double freq,
                                   double rate)
{
    std::complex<double> sum {};
    for (std::size_t n = 0; n < length; ++n)
    {
        const double angle = -2.0 * std::numbers::pi * freq * static_cast<double>(n) / rate;
        sum += hann(n, length) * static_cast<double>(x[start + n]) * std::polar(1.0, angle);
    }
    return sum * (4.0 / static_cast<double>(length)); // Hann's coherent gain is 1/2, one side of two
}

struct Line
{
    double hz = 0.0;
    double amplitude = 0.0;
};

// The strongest spectral line of the last `length` samples of x (length a power of two), found
// by searching every bin above minHz, then refined: its frequency from the phase it gains
// between two windows length/2 apart, its amplitude by the single-bin transform there. The
// refinement resolves a line to well below a bin as long as the line is alone within a bin.
inline Line strongestLine(const std::vector<float>& x, double rate, std::size_t length, double minHz = 20.0)
{
    const std::size_t hop = length / 2;
    const std::size_t start = x.size() - length - hop;
    std::vector<std::complex<double>> bins(length);
    for (std::size_t n = 0; n < length; ++n)
        bins[n] = hann(n, length) * static_cast<double>(x[start + n]);
    fft(bins);

    const double binHz = rate / static_cast<double>(length);
    std::size_t peak = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(minHz / binHz)));
    for (std::size_t b = peak; b < length / 2; ++b)
        if (std::abs(bins[b]) > std::abs(bins[peak]))
            peak = b;

    const double guess = static_cast<double>(peak) * binHz;
    const std::complex<double> a = lineAt(x, start, length, guess, rate);
    const std::complex<double> b = lineAt(x, start + hop, length, guess, rate);
    const double expectedAdvance = 2.0 * std::numbers::pi * guess * static_cast<double>(hop) / rate;
    const double error = std::remainder(std::arg(b * std::conj(a)) - expectedAdvance, 2.0 * std::numbers::pi);
    Line line;
    line.hz = guess + error * rate / (2.0 * std::numbers::pi * static_cast<double>(hop));
    line.amplitude = std::abs(lineAt(x, start, length, line.hz, rate));
    return line;
}

} // namespace testing_support
