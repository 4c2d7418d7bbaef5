/*
 * Holds the display texts of the choice parameters, where order carries the meaning: inserting or
 * moving an entry changes what already stored values select.
 */
#pragma once

#include <array>

// The choice names of the parameter table as plain constants, so that code without JUCE (the
// factory list compiler) reads the same names as the parameters. Index = stored value.
namespace orx::choice
{

inline constexpr std::array<const char*, 4> o1mode { "ANALOG", "SUPERSAW", "FM", "WAVETABLE" };
inline constexpr std::array<const char*, 3> o2mode { "ANALOG", "FM", "WAVETABLE" };
inline constexpr std::array<const char*, 2> suboct { "-1", "-2" };
// Same order as the engine's filter codes: 0 to 2 are the ladder voicings, 3 to 5 the
// state-variable outputs.
inline constexpr std::array<const char*, 6> ftype { "LADDER", "JUPITER", "JUNO", "SVF LP", "SVF HP", "SVF BP" };
inline constexpr std::array<const char*, 5> lfoWave { "SINE", "TRI", "SAW", "SQUARE", "S&H" };
inline constexpr std::array<const char*, 4> chorus { "OFF", "I", "II", "I+II" };
inline constexpr std::array<const char*, 6> wheeldst { "VIBRATO", "FILTER", "WOBBLE", "WAVE", "GROWL", "TREMOLO" };
inline constexpr std::array<const char*, 9> arpmode {
    "UP", "DOWN", "UP/DOWN", "DOWN/UP", "RANDOM", "AS PLAYED", "CHORD", "BASS+CHORD", "BROKEN"
};
// Must follow the order of the source array in Voice::controlStep, which is indexed by this value;
// 0 makes a slot inactive.
inline constexpr std::array<const char*, 11> modSrc {
    "OFF", "LFO 1", "LFO 2", "FILTER ENV", "AMP ENV", "VELOCITY", "MOD WHEEL", "AFTERTOUCH", "KEY", "RANDOM", "PITCH BEND"
};
inline constexpr std::array<const char*, 18> modDst {
    "OFF", "PITCH", "OSC1 PITCH", "OSC2 PITCH", "OSC1 WAVE", "OSC2 WAVE", "PWM", "FM INDEX", "WT POSITION",
    "CUTOFF", "RESONANCE", "DRIVE", "VOLUME", "PAN", "LFO1 RATE", "LFO2 RATE", "NOISE", "OSC2 LEVEL"
};
// FREE takes index 0, so the note lengths sit one place higher than in division: "1/16" is 3 here
// and 2 there.
inline constexpr std::array<const char*, 15> sync {
    "FREE", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 BAR", "2 BARS", "4 BARS"
};
inline constexpr std::array<const char*, 12> division {
    "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1/1"
};

} // namespace orx::choice
