/*
 * Fixes the panel's geometry as constants, laid out in rows that share their outer edges. The
 * three module rows start at y 102, 338 and 538 and run from x 82 to 1518, which leaves 82 free on
 * each side of the 1600. Neighbours in a row stand 12 apart: osc1 ends at 82 + 259 = 341 and osc2
 * starts at 353.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the panel's parts stand, in design units of the 1600 x 1090 panel (x, y, width, height).
namespace orx::L
{

inline constexpr int designWidth = 1600;
inline constexpr int designHeight = 1090;

inline const juce::Rectangle<int> osc1 { 82, 102, 259, 222 };
inline const juce::Rectangle<int> osc2 { 353, 102, 259, 222 };
inline const juce::Rectangle<int> mixer { 624, 102, 177, 222 };
inline const juce::Rectangle<int> filter { 813, 102, 353, 222 };
inline const juce::Rectangle<int> disp { 1178, 102, 340, 222 };
inline const juce::Rectangle<int> fenv { 82, 338, 265, 186 };
inline const juce::Rectangle<int> aenv { 359, 338, 265, 186 };
inline const juce::Rectangle<int> lfo { 636, 338, 226, 186 };
inline const juce::Rectangle<int> fx { 874, 338, 332, 186 };
inline const juce::Rectangle<int> matrix { 1218, 338, 300, 186 };
inline const juce::Rectangle<int> perf { 82, 538, 240, 254 };
inline const juce::Rectangle<int> mem { 334, 538, 722, 254 };
inline const juce::Rectangle<int> macros { 1068, 538, 450, 254 };
inline const juce::Rectangle<int> lcd { 428, 26, 826, 58 };
inline const juce::Rectangle<int> browse { 1280, 32, 104, 48 };
inline const juce::Rectangle<int> adv { 1394, 32, 124, 48 };
inline const juce::Rectangle<int> wheelsBlock { 52, 834, 170, 238 };
inline const juce::Rectangle<int> keys { 222, 834, 1326, 238 };
// Spans exactly the three module rows: right edge 82 + 1436 = 1518, bottom 102 + 690 = 792, where
// the third row ends.
inline const juce::Rectangle<int> advArea { 82, 102, 1436, 690 };

} // namespace orx::L
