#pragma once

#include "editor/Display.h"
#include "engine/Patch.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// What the scope shows, apart from the painting itself: where its parts stand, its texts, the
// value of oscillator 1's preview wave and the filter's magnitude response.
namespace orx::scope
{

// Filter model names by the patch's filter type, and oscillator mode names by oscillator 1's mode.
inline constexpr std::array<const char*, 6> filterNames { "LADDER", "JUPITER", "JUNO", "SVF LP", "SVF HP", "SVF BP" };
inline constexpr std::array<const char*, 4> modeNames { "ANALOG", "SUPERSAW", "FM", "WAVETABLE" };

inline constexpr int marginX = 16; // left and right edge of the header, plot and footer
inline constexpr int marginY = 12; // top of the header, bottom of the footer

// Where the header, plot and footer stand in a scope of a given size. A component too small for
// them gets empty sizes, never negative ones.
struct Geometry
{
    int innerWidth = 0;   // iw
    int innerHeight = 0;  // ih
    int headerHeight = 0; // hh
    int footerHeight = 0; // fh
    int plotTop = 0;      // py
    int plotHeight = 0;   // ph

    juce::Rectangle<int> header() const { return { marginX, marginY, innerWidth, headerHeight }; }
    juce::Rectangle<int> plot() const { return { marginX, plotTop, innerWidth, plotHeight }; }
    juce::Rectangle<int> footer() const
    {
        return { marginX, marginY + innerHeight - footerHeight, innerWidth, footerHeight };
    }
    float centreX() const { return static_cast<float>(marginX) + static_cast<float>(innerWidth) / 2.f; }
    float centreY() const { return static_cast<float>(plotTop) + static_cast<float>(plotHeight) / 2.f; }
};

Geometry geometry(int width, int height);

// The grid's 1-pixel lines over the plot at a quarter, a half and three quarters, horizontal then
// vertical at each; none across an empty width or height.
std::vector<juce::Rectangle<int>> gridLines(const Geometry& g);

// The mode the header and the preview show: SUPERSAW while the legacy flag is set.
int shownMode(const kyv::Patch& patch);

// "OSC 1 ANALOG".
juce::String headerLeft(const kyv::Patch& patch);
// "1.2 kHz" from 1000 Hz up, "440 Hz" below (rounded halves away from zero).
juce::String cutoffText(float hz);
// "LADDER 24 dB · 1.2 kHz": the model, its slope and the effective cutoff.
juce::String headerRight(const kyv::Patch& patch, float cutoff);
// "VOICES 3 / 16".
juce::String voicesText(int voices);
// "120 BPM".
juce::String tempoText(double bpm);
inline constexpr const char* tuningText = "A4 = 440";

// Oscillator 1's preview wave at a phase of 0..1 as the scope draws it, held to -1.1..1.1.
float previewValue(const kyv::Patch& patch, float phase);

// The filter's magnitude at a frequency, for the patch's type, poles and resonance around the
// effective cutoff; never below 0.0001 (-80 dB).
float filterMagnitude(const kyv::Patch& patch, float cutoff, float hz);

// The plot's y of a magnitude: 0 dB at 40 % of the plot's height, 70 dB over its full height,
// held inside the plot.
float responseY(float magnitude, const Geometry& g);

// The activity layer's colour k: badge k mod n, or the trace colour with no badge.
juce::Colour activityColour(const juce::Array<Display::Badge>& badges, int k);

// The outlines of the badges the row shows, from the plot's left edge; the row stops once the
// next badge would start within the last 40 pixels of the plot (the first is always shown).
std::vector<juce::Rectangle<float>> badgeRow(const juce::Array<Display::Badge>& badges, const juce::Font& font,
                                             const Geometry& g);

} // namespace orx::scope
