/*
 * Turns a patch and a component size into what a scope display draws: rectangles, header texts, a
 * one-cycle wave preview and a filter curve. The functions keep no state of their own; only the
 * wavetable preview reads shared data, the wave bank. The geometry is computed first, because the
 * grid, the response curve and the badge row are placed from it. A response point is made by
 * passing the magnitude at a frequency on to the dB-to-pixel mapping.
 */
#include "editor/ScopeMath.h"

#include "editor/Palette.h"
#include "editor/UiText.h"
#include "engine/WaveBank.h"

#include <algorithm>
#include <cmath>

namespace orx::scope
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float previewLimit = 1.1f;
constexpr float magnitudeFloor = 0.0001f;

float fraction(float x) { return x - std::floor(x); }

// Morphs by shape: triangle at 0, saw at 1, square at 2, then an ever narrower pulse. Neighbouring
// branches agree at 1 and 2, so the drawn wave does not jump as the shape moves.
float analogWave(float shape, float phase)
{
    const float saw = 2.f * phase - 1.f;
    const float triangle = 1.f - 4.f * std::abs(phase - 0.5f);
    if (shape <= 1.f)
        return triangle + (saw - triangle) * shape;
    if (shape <= 2.f)
    {
        const float pulse = phase < 0.5f ? 1.f : -1.f;
        return saw + (shape - 1.f) * (pulse - saw);
    }
    // Shape 2 gives width 0.5, the square of the branch above; shape 3 gives 0.08. The lower limit
    // keeps a sliver of pulse visible beyond that.
    const float width = std::clamp(0.5f - 0.42f * (shape - 2.f), 0.04f, 0.96f);
    const float pulse = phase < width ? 1.f : -1.f;
    return pulse + 2.f * width - 1.f; // without its DC, as the oscillator plays it
}

// Three saws a little apart in pitch and phase.
float supersawWave(float detune, float phase)
{
    constexpr float offsets[] = { 0.f, 0.33f, 0.66f };
    float sum = 0.f;
    // At detune 1 the three pitches are 0.88, 1 and 1.12.
    for (int k = -1; k <= 1; ++k)
        sum += 2.f * fraction((1.f + 0.12f * static_cast<float>(k) * detune) * phase + offsets[k + 1]) - 1.f;
    // The sum can reach at most 3 / 2.2, about 1.36; previewValue clips what passes its limit.
    return sum / 2.2f;
}

float fmWave(float ratio, float index, float phase)
{
    // A ratio of 1.25 doubles to 2.5, rounds to 3 and becomes 1.5.
    const float r = std::max(std::round(ratio * 2.f) / 2.f, 0.5f); // nearest half, ties away from zero
    const float depth = std::min(index, 6.f) * 0.5f;
    return std::sin(twoPi * phase + depth * std::sin(r * twoPi * phase));
}

// Needs a bank with at least one table and a phase within 0..1, since the sample index is not
// clamped. Position picks the nearest frame without blending: 0.5 gives 15.5, so frame 16.
float wavetableWave(int table, float position, float phase)
{
    const auto& bank = kyv::waveBank();
    const int t = std::clamp(table, 0, static_cast<int>(bank.tables.size()) - 1);
    const int frame = std::clamp(static_cast<int>(std::lround(position * 31.f)), 0, kyv::WaveBank::frameCount - 1);
    // Scaling by 1023 makes phase 1 land on sample 1023, not one past it.
    const int sample = static_cast<int>(std::floor(phase * 1023.f));
    // Level 0 is the fullest; its frames follow one another from the table's start.
    return bank.tables[static_cast<size_t>(t)].data[static_cast<size_t>(frame * kyv::WaveBank::frameLength + sample)];
}
} // namespace

Geometry geometry(int width, int height)
{
    Geometry g;
    g.innerWidth = std::max(width - 2 * marginX, 0);
    g.innerHeight = std::max(height - 2 * marginY, 0);
    g.headerHeight = std::min(g.innerHeight, 18);
    g.footerHeight = std::min(g.innerHeight - g.headerHeight, 18);
    // At height 200 the inner height is 176, the plot starts at 36 and is 128 high, which leaves 6
    // pixels to the footer at 170.
    g.plotTop = marginY + g.headerHeight + 6;
    g.plotHeight = std::max(g.innerHeight - g.headerHeight - g.footerHeight - 12, 0);
    return g;
}

std::vector<juce::Rectangle<int>> gridLines(const Geometry& g)
{
    std::vector<juce::Rectangle<int>> lines;
    const float iw = static_cast<float>(g.innerWidth);
    const float ph = static_cast<float>(g.plotHeight);
    for (const float share : { 0.25f, 0.5f, 0.75f })
    {
        if (g.innerWidth > 0)
            lines.emplace_back(marginX, static_cast<int>(static_cast<float>(g.plotTop) + ph * share), g.innerWidth, 1);
        if (g.plotHeight > 0)
            lines.emplace_back(static_cast<int>(static_cast<float>(marginX) + iw * share), g.plotTop, 1, g.plotHeight);
    }
    return lines;
}

int shownMode(const kyv::Patch& patch) { return patch.supersaw ? 1 : patch.o1mode; }

juce::String headerLeft(const kyv::Patch& patch)
{
    const int mode = std::clamp(shownMode(patch), 0, static_cast<int>(modeNames.size()) - 1);
    return juce::String("OSC 1 ") + modeNames[static_cast<size_t>(mode)];
}

juce::String cutoffText(float hz)
{
    if (hz < 1000.f)
        return juce::String(std::lround(hz)) + " Hz";
    // Whole tenths of a kilohertz: 1250 Hz gives 12.5, rounds to 13 and reads "1.3 kHz".
    const long tenths = std::lround(static_cast<double>(hz) / 100.0);
    return juce::String(tenths / 10) + "." + juce::String(tenths % 10) + " kHz";
}

juce::String headerRight(const kyv::Patch& patch, float cutoff)
{
    const int type = std::clamp(static_cast<int>(patch.ftype), 0, static_cast<int>(filterNames.size()) - 1);
    const bool stateVariable = type >= 3;
    const juce::String slope = stateVariable ? juce::String(" 12 dB") : " " + juce::String(6 * patch.poles) + " dB";
    return filterNames[static_cast<size_t>(type)] + slope + utf8(" · ") + cutoffText(cutoff);
}

juce::String voicesText(int voices) { return "VOICES " + juce::String(voices) + " / 16"; }

juce::String tempoText(double bpm) { return juce::String(std::lround(bpm)) + " BPM"; }

float previewValue(const kyv::Patch& patch, float phase)
{
    float v = 0.f;
    switch (shownMode(patch))
    {
        case 1: v = supersawWave(patch.ssdet, phase); break;
        case 2: v = fmWave(patch.fm1ratio, patch.fm1index, phase); break;
        case 3: v = wavetableWave(patch.wt1table, patch.wt1pos, phase); break;
        default: v = analogWave(patch.o1shape, phase); break;
    }
    return std::clamp(v, -previewLimit, previewLimit);
}

float filterMagnitude(const kyv::Patch& patch, float cutoff, float hz)
{
    // At the cutoff (w = 1) the low-pass and high-pass quotients below equal q, while the
    // band-pass peaks at 1 whatever the resonance.
    const float q = 0.6f + 6.f * patch.res;
    const float w = hz / std::max(cutoff, 20.f);
    const float w2 = w * w;
    const float resonant = std::sqrt((1.f - w2) * (1.f - w2) + (w / q) * (w / q));
    const bool ladder = patch.ftype != 3 && patch.ftype != 4 && patch.ftype != 5;
    float magnitude = 0.f;
    if (patch.ftype == 4)
        magnitude = w2 / resonant;
    else if (patch.ftype == 5)
        magnitude = (w / q) / resonant;
    else if (ladder && patch.poles < 2)
        magnitude = 1.f / std::sqrt(1.f + w2);
    else
    {
        // Each pole past the second steepens the slope above the cutoff by 6 dB per octave.
        const int poles = ladder ? patch.poles : 2;
        // The divisor stays 1 below the cutoff, so extra poles leave the passband alone. Four
        // poles at twice the cutoff divide by a further 4.
        magnitude = (1.f / resonant) / std::pow(std::max(w, 1.f), static_cast<float>(poles - 2));
    }
    // A high-pass at 0 Hz would give 0, whose logarithm in responseY is infinite.
    return std::max(magnitude, magnitudeFloor);
}

float responseY(float magnitude, const Geometry& g)
{
    const float top = static_cast<float>(g.plotTop);
    const float ph = static_cast<float>(g.plotHeight);
    // The plot spans +28 dB at its top to -42 dB at its bottom; the -80 dB floor is therefore
    // drawn on the bottom edge.
    const float y = top + 0.4f * ph + (-20.f * std::log10(magnitude)) * ph / 70.f;
    return std::clamp(y, top, top + ph);
}

// k must not be negative. With three badges, k = 4 takes badge 1.
juce::Colour activityColour(const juce::Array<Display::Badge>& badges, int k)
{
    if (badges.isEmpty())
        return col::trace;
    return badges.getReference(k % badges.size()).colour;
}

std::vector<juce::Rectangle<float>> badgeRow(const juce::Array<Display::Badge>& badges, const juce::Font& font,
                                             const Geometry& g)
{
    std::vector<juce::Rectangle<float>> row;
    const float end = static_cast<float>(marginX + g.innerWidth - 40);
    float x = static_cast<float>(marginX);
    for (const auto& badge : badges)
    {
        const float w = font.getStringWidthFloat(badge.label) + 12.f;
        row.emplace_back(x, static_cast<float>(g.plotTop + 1), w, 18.f);
        x += w + 5.f;
        // Tested after adding, and only against the next start, so a wide last badge may reach
        // past the plot's edge. Outline i belongs to badge i, but there may be fewer outlines than
        // badges.
        if (x > end)
            break;
    }
    return row;
}

} // namespace orx::scope
