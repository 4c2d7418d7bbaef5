#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's colours, fixed when the program loads and only read afterwards.
namespace orx::col
{

inline const juce::Colour label { 0xFFEFE7D2 };  // light text: logo, module titles, control labels
inline const juce::Colour dim { 0xFFC4BBA4 };    // secondary text
inline const juce::Colour accent { 0xFFEF6F33 }; // the logo's "X", lit buttons, memories
inline const juce::Colour ind { 0xFFF6ECD4 };    // knob pointer
inline const juce::Colour btnTop { 0xFF34312C };
inline const juce::Colour btnBot { 0xFF24221E };
inline const juce::Colour display { 0xFF06120E }; // glass of the LCD and the scope
inline const juce::Colour bezel { 0xFF050505 };   // the frame around a screen's glass
inline const juce::Colour trace { 0xFF86F2CC };   // screen text and traces
inline const juce::Colour trace2 { 0xFFFFCF4A };  // amber screen text, envelope modulation
inline const juce::Colour grid { 0xFF173A2C };
inline const juce::Colour tick { 0xFF8F877A };
inline const juce::Colour border { 0xFF0E0D0C };
inline const juce::Colour ink { 0xFF141210 }; // dark text on lit buttons
inline const juce::Colour knurlA { 0xFF3A3733 };
inline const juce::Colour knurlB { 0xFF1C1B19 };
inline const juce::Colour capHi { 0xFF615C55 };
inline const juce::Colour capLo { 0xFF1C1B19 };
inline const juce::Colour ledOsc { 0xFFFF8A3D };
inline const juce::Colour ledFilt { 0xFFFFD166 };
inline const juce::Colour ledEnv { 0xFF7FE08A };
inline const juce::Colour ledMod { 0xFF62B8FF };
inline const juce::Colour ledFx { 0xFFC79BFF };
inline const juce::Colour neonLfo { 0xFF29F0FF };
inline const juce::Colour neonWheel { 0xFFFF3DF2 };
inline const juce::Colour neonVel { 0xFF7DFF5A };
inline const juce::Colour neonAt { 0xFFFFB02E };

} // namespace orx::col
