#include "engine/Voice.h"

#include "support/FlushDenormals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

// The voice's signal path held to its numbers, one feature at a time. Each patch differs from a
// plain one in a single feature; each expectation (a line's frequency and level, or a noise
// level) is worked out from the path's own formulas: mixer factors, ring modulation, sub
// oscillator, high-pass, drive, oscillator 2's envelope, cross modulation, hard sync and the
// supersaw. The voice renders alone at the oversampled rate, as the engine runs it.
namespace
{

using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;
constexpr float rate = 96000.f;              // the voice loop at 48 kHz output
constexpr int32_t blockLength = 32;
constexpr int renderSamples = 96000 + 65536; // a settling second, then the analysed span
constexpr std::size_t analysisLength = 65536;

// The plain patch: both oscillators are FM oscillators at index 0, pure sines of amplitude 1;
// oscillator 2 is silent in the mix; no drift or fine tuning. The filter is the state-variable
// high-pass at its lowest cutoff with no resonance or drive, which passes the audio band at its
// input gain of 1.5; the amplitude envelope sits at 1, velocity and volume leave it there and
// the voice is panned to the centre.
kyv::Patch plainPatch()
{
    kyv::Patch p;
    p.drift = 0.f;
    p.o1mode = 2;
    p.fm1index = 0.f;
    p.o1lvl = 0.05f;
    p.o2mode = 2;
    p.fm2index = 0.f;
    p.o2lvl = 0.f;
    p.o2fine = 0.f;
    p.ftype = 4;
    p.cutoff = 20.f;
    p.keytrack = 0.f;
    p.envamt = 0.f;
    p.res = 0.f;
    p.drive = 0.f;
    p.aa = 0.001f;
    p.as = 1.f;
    p.unispread = 0.f;
    return p;
}

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
Complex at(double hz) { return std::polar(1.0, 2.0 * pi * hz / rate); } // z on the unit circle

// The trapezoidal state-variable high-pass at 20 Hz with damping 2, as the bilinear transform
// of s^2 / (s^2 + 2s + 1) with its cutoff prewarped.
Complex highPass20(double hz)
{
    const double g = std::tan(pi * 20.0 / rate);
    const Complex z = at(hz);
    const Complex s = (1.0 - 1.0 / z) / (1.0 + 1.0 / z) / g;
    return s * s / (s * s + 2.0 * s + 1.0);
}

constexpr double mixerHalf = 0.5;            // the mixer's sum is halved
constexpr double svfInputGain = 1.5;         // the state-variable filter's input gain
const double centrePan = std::sqrt(0.5);     // left gain of a centred voice

// Level in the left mix of a small line of amplitude a at the mixer's input, through the plain path.
double plainLine(double hz, double a)
{
    return a * mixerHalf * svfInputGain * std::abs(highPass20(hz)) * centrePan;
}

double softSat(double z)
{
    z = std::clamp(z, -3.0, 3.0);
    return z * (27.0 + z * z) / (27.0 + 9.0 * z * z);
}

// Amplitude of the fundamental of softSat(level x sin): the saturator seen by a sine.
double saturatedFundamental(double level)
{
    constexpr int steps = 4096;
    double sum = 0.0;
    for (int k = 0; k < steps; ++k)
    {
        const double theta = 2.0 * pi * k / steps;
        sum += softSat(level * std::sin(theta)) * std::sin(theta);
    }
    return 2.0 * sum / steps;
}

// The plain path with drive d for a mixer sine of amplitude x: the high-pass input is
// 1.5 x softSat(gD x) / gD with gD = 1 + 3d, and no compensation follows.
double drivenHighPassLine(double hz, double x, double d)
{
    const double gD = 1.0 + 3.0 * d;
    return svfInputGain * saturatedFundamental(gD * x) / gD * std::abs(highPass20(hz)) * centrePan;
}

// Small-signal level through the ladder's first stage with drive d: the input is multiplied by
// the drive gain gD and the output divided by its square root, so the level grows by sqrt(gD).
double ladderLine(double hz, double a, double d, double cutoffHz)
{
    const double stage = 1.0 - std::exp(-2.0 * pi * cutoffHz / rate);
    const Complex onePole = stage / (1.0 - (1.0 - stage) / at(hz));
    return a * mixerHalf * std::sqrt(1.0 + 3.0 * d) * std::abs(onePole) * centrePan;
}

// Amplitude of harmonic k of a sawtooth restarted every cycle of the master, that runs `ratio`
// cycles per master cycle: 2 frac(ratio t) - 1 over t in [0, 1).
double syncedSawHarmonic(double ratio, int k)
{
    constexpr int steps = 1 << 16;
    Complex sum {};
    for (int n = 0; n < steps; ++n)
    {
        const double t = (n + 0.5) / steps;
        const double phase = ratio * t - std::floor(ratio * t);
        sum += (2.0 * phase - 1.0) * std::polar(1.0, -2.0 * pi * k * t);
    }
    return 2.0 * std::abs(sum) / steps;
}

struct Expected
{
    double hz;
    double amplitude; // 0: the line must be absent
};

struct Case
{
    const char* name;
    int note;
    std::function<void(kyv::Patch&)> set;
    std::vector<Expected> lines;
    double noiseRms = 0.0; // when set, the RMS of the analysed span
};

std::vector<float> renderVoice(const kyv::Patch& patch, int note)
{
    kyv::Voice voice;
    voice.rng = 0x2545f491u; // the engine seeds every voice's generator
    voice.start(note, 1.f, patch, false, 1);
    std::vector<float> left;
    left.reserve(renderSamples);
    const kyv::VoiceBlockShared shared = kyv::VoiceBlockShared::of(patch, rate, blockLength);
    const kyv::VoiceBlockInput in { patch, shared, rate, blockLength, 0.f, 0.f, 0.f, 0.f, 0.0, 0 };
    while (left.size() < static_cast<std::size_t>(renderSamples))
    {
        std::array<float, blockLength> l {}, r {};
        voice.renderBlock(in, l.data(), r.data());
        left.insert(left.end(), l.begin(), l.end());
    }
    return left;
}

TEST(VoiceSignalPath, EachFeatureGivesTheLinesItsFormulaPredicts)
{
    testing_support::FlushDenormals ftz;
    // A line may differ from its prediction by this share: the saturators' small-signal
    // curvature (amplitudes stay near 0.03 where softSat is 1e-3 away from linear), the
    // polynomial exponential in the cutoff, and leakage from lines at least 10 bins away.
    constexpr double lineTolerance = 0.005;
    // An absent line stays this far below the level a 0.05 line would have.
    const double absentLevel = plainLine(440.0, 0.05) * 1e-3;
    // The RMS of 65536 noise samples scatters by about 0.3 %.
    constexpr double noiseTolerance = 0.02;

    const double f1 = noteHz(69);
    const double fifth = f1 * std::pow(2.0, 7.0 / 12.0);
    const double fourthDown = f1 * std::pow(2.0, -5.0 / 12.0);
    const double xmodIndex = 0.5 * f1 / fourthDown;
    const auto detuned = [](double hz, float offset) { return hz * (1.0 + offset); };
    const std::array<float, 7> supersawOffsets { -0.11f, -0.064f, -0.019f, 0.f, 0.019f, 0.062f, 0.107f };
    const double sawFundamental = 2.0 / pi;    // of a sawtooth from -1 to 1
    const double squareFundamental = 4.0 / pi; // of a square from -1 to 1
    const double feedback = 0.3;
    const double hpCoef = std::exp(-2.0 * pi * 1000.0 / rate);

    std::vector<Case> cases = {
        { "oscillator 1 level", 69, [](kyv::Patch&) {}, { { f1, plainLine(f1, 0.05) } } },
        { "oscillator 2 level, a fifth up", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.o2lvl = 0.05f; p.o2semi = 7.f; },
          { { fifth, plainLine(fifth, 0.05) }, { f1, 0.0 } } },
        { "full ring modulation keeps only the sum and difference", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.o2lvl = 0.1f; p.o2semi = 7.f; p.ring = 1.f; },
          { { fifth - f1, plainLine(fifth - f1, 0.1 * 0.5) },
            { fifth + f1, plainLine(fifth + f1, 0.1 * 0.5) },
            { fifth, 0.0 }, { f1, 0.0 } } },
        { "half ring modulation shares oscillator 2's level", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.o2lvl = 0.1f; p.o2semi = 7.f; p.ring = 0.5f; },
          { { fifth, plainLine(fifth, 0.1 * 0.5) }, { fifth + f1, plainLine(fifth + f1, 0.1 * 0.5 * 0.5) } } },
        { "sub oscillator one octave down", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.sub = 0.05f; p.suboct = -1; },
          { { f1 / 2, plainLine(f1 / 2, 0.05 * squareFundamental) },
            { 3 * f1 / 2, plainLine(3 * f1 / 2, 0.05 * squareFundamental / 3) },
            { f1, 0.0 } } },
        { "sub oscillator two octaves down", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.sub = 0.05f; p.suboct = -2; },
          { { f1 / 4, plainLine(f1 / 4, 0.05 * squareFundamental) }, { f1 / 2, 0.0 } } },
        { "noise", 69, [](kyv::Patch& p) { p.o1lvl = 0.f; p.noise = 0.05f; }, {},
          0.05 * 0.6 / std::sqrt(3.0) * mixerHalf * svfInputGain * centrePan },
        { "filter feedback", 69, [feedback](kyv::Patch& p) { p.feedback = static_cast<float>(feedback); },
          { { f1, [&] {
                 // x = 0.5 (o1 + 1.5 feedback y[n-1]) and y = 1.5 HP(x): a loop with a one-sample delay.
                 const Complex h = svfInputGain * highPass20(f1);
                 return std::abs(0.05 * mixerHalf * h / (1.0 - 0.75 * feedback * h / at(f1))) * centrePan;
             }() } } },
        { "high-pass after the mixer", 69, [](kyv::Patch& p) { p.hpf = 1000.f; },
          { { f1, plainLine(f1, 0.05) * std::abs(hpCoef * (1.0 - 1.0 / at(f1)) / (1.0 - hpCoef / at(f1))) } } },
        { "state-variable input saturates without drive", 69, [](kyv::Patch& p) { p.o1lvl = 0.5f; },
          { { f1, drivenHighPassLine(f1, 0.25, 0.0) } } },
        { "drive raises the state-variable input into the saturator", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.5f; p.drive = 1.f; },
          { { f1, drivenHighPassLine(f1, 0.25, 1.0) } } },
        { "ladder without drive", 69,
          [](kyv::Patch& p) { p.ftype = 2; p.poles = 1; p.cutoff = 20000.f; p.o1lvl = 0.02f; },
          { { f1, ladderLine(f1, 0.02, 0.0, 20000.0) } } },
        { "drive gain and its compensation on the ladder", 69,
          [](kyv::Patch& p) { p.ftype = 2; p.poles = 1; p.cutoff = 20000.f; p.o1lvl = 0.02f; p.drive = 1.f; },
          { { f1, ladderLine(f1, 0.02, 1.0, 20000.0) } } },
        { "oscillator 2 follows the filter envelope's sustain", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.o2lvl = 0.05f; p.o2env = 12.f; p.fs = 0.5f; p.fd = 0.005f; },
          { { f1 * std::sqrt(2.0), plainLine(f1 * std::sqrt(2.0), 0.05) }, { f1, 0.0 } } },
        { "cross modulation by oscillator 2 a fourth down", 69,
          [](kyv::Patch& p) { p.o2semi = -5.f; p.xmod = 1.f; },
          // Frequency deviation 0.5 x xmod x f1 at a rate of f2: modulation index 0.5 f1 / f2.
          // The two frequencies share no low multiple, so no sideband falls on another.
          { { f1, plainLine(f1, 0.05 * std::cyl_bessel_j(0.0, xmodIndex)) },
            { f1 + fourthDown, plainLine(f1 + fourthDown, 0.05 * std::cyl_bessel_j(1.0, xmodIndex)) },
            { f1 - fourthDown, plainLine(f1 - fourthDown, 0.05 * std::cyl_bessel_j(1.0, xmodIndex)) },
            { 2 * fourthDown - f1, plainLine(2 * fourthDown - f1, 0.05 * std::cyl_bessel_j(2.0, xmodIndex)) } } },
        { "hard sync moves oscillator 2 onto oscillator 1's harmonics", 69,
          [](kyv::Patch& p) { p.o1lvl = 0.f; p.o2mode = 0; p.o2shape = 1.f; p.o2semi = 7.f; p.o2lvl = 0.05f; p.sync = true; },
          { { f1, plainLine(f1, 0.05 * syncedSawHarmonic(fifth / f1, 1)) },
            { 2 * f1, plainLine(2 * f1, 0.05 * syncedSawHarmonic(fifth / f1, 2)) },
            { fifth, 0.0 } } },
    };
    // The supersaw: seven saws at the detune offsets, the centre at 1 - 0.55 mix, the others at 0.32 mix.
    {
        Case supersaw { "supersaw detune and gains", 81, [](kyv::Patch& p) {
                           p.o1mode = 1; p.ssdet = 1.f; p.ssmix = 0.5f; }, {} };
        for (std::size_t j = 0; j < supersawOffsets.size(); ++j)
        {
            const double hz = detuned(noteHz(81), supersawOffsets[j]);
            const double gain = j == 3 ? 1.0 - 0.55 * 0.5 : 0.32 * 0.5;
            supersaw.lines.push_back({ hz, plainLine(hz, 0.05 * gain * sawFundamental) });
        }
        cases.push_back(supersaw);
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kyv::Patch patch = plainPatch();
        c.set(patch);
        const std::vector<float> out = renderVoice(patch, c.note);
        const std::size_t start = out.size() - analysisLength;
        for (const Expected& e : c.lines)
        {
            const double level = std::abs(testing_support::lineAt(out, start, analysisLength, e.hz, rate));
            if (e.amplitude == 0.0)
                EXPECT_LT(level, absentLevel) << e.hz << " Hz";
            else
                EXPECT_NEAR(level, e.amplitude, e.amplitude * lineTolerance) << e.hz << " Hz";
        }
        if (c.noiseRms > 0.0)
        {
            double sum = 0.0;
            for (std::size_t i = start; i < out.size(); ++i)
                sum += static_cast<double>(out[i]) * out[i];
            EXPECT_NEAR(std::sqrt(sum / analysisLength), c.noiseRms, c.noiseRms * noiseTolerance);
        }
    }
}

// Frequency from the upward zero crossings between two times, interpolated between samples;
// centre receives the time halfway between the first and the last crossing.
double frequencyAround(const std::vector<float>& x, double fromSeconds, double toSeconds, double& centre)
{
    const auto from = static_cast<std::size_t>(fromSeconds * rate);
    const auto to = static_cast<std::size_t>(toSeconds * rate);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.f && x[i] >= 0.f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            first = first < 0.0 ? t : first;
            last = t;
            ++crossings;
        }
    centre = (first + last) / 2.0 / rate;
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

TEST(VoiceSignalPath, PitchEnvelopeDecaysWithItsTimeConstant)
{
    testing_support::FlushDenormals ftz;
    // The offset is penv x e^(-age / penvt) semitones, the age stepping once per 32-sample
    // block. Measured over 2 ms (about four cycles of note 93), against the offset at the
    // middle of the cycles measured; the curve's bend over them is below 0.02 semitones.
    constexpr double semitoneTolerance = 0.05;
    struct Case
    {
        float depth, time;
    };
    const Case cases[] = { { 12.f, 0.05f }, { -12.f, 0.05f }, { 12.f, 0.02f } };
    for (const Case& c : cases)
    {
        kyv::Patch patch = plainPatch();
        patch.penv = c.depth;
        patch.penvt = c.time;
        const std::vector<float> out = renderVoice(patch, 93);
        for (const double t : { 1.0 * c.time, 2.0 * c.time })
        {
            double centre = 0.0;
            const double hz = frequencyAround(out, t - 0.001, t + 0.001, centre);
            EXPECT_NEAR(12.0 * std::log2(hz / noteHz(93)), c.depth * std::exp(-centre / c.time), semitoneTolerance)
                << "depth " << c.depth << ", time " << c.time << ", at " << t << " s";
        }
    }
}

} // namespace
