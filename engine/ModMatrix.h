#pragma once

#include <array>
#include <cstdint>

namespace kyv
{

// Modulation sources: the values a matrix slot can read, once per block.
namespace modsrc
{
inline constexpr int32_t off = 0, lfo1 = 1, lfo2 = 2, filterEnv = 3, ampEnv = 4, velocity = 5,
                         modWheel = 6, aftertouch = 7, key = 8, random = 9, pitchBend = 10;
inline constexpr int32_t count = 11;
} // namespace modsrc

// Modulation destinations: the index of each sum in a voice's modulation sums and the display.
namespace moddst
{
inline constexpr int32_t off = 0, pitch = 1, osc1Pitch = 2, osc2Pitch = 3, osc1Wave = 4, osc2Wave = 5,
                         pwm = 6, fmIndex = 7, wtPosition = 8, cutoff = 9, resonance = 10, drive = 11,
                         volume = 12, pan = 13, lfo1Rate = 14, lfo2Rate = 15, noise = 16, osc2Level = 17;
inline constexpr int32_t count = 18;
} // namespace moddst

// Full-scale amount of destinations 1 to 15, read at dst - 1 (semitones, shape units, octaves ...).
// NOISE and OSC2 LEVEL lie beyond the table and use 1.
inline constexpr std::array<float, 15> modScale { 24.f, 24.f, 24.f, 3.f, 3.f, 0.45f, 10.f, 1.f,
                                                  6.f,  1.f,  1.f,  1.f, 1.f, 4.f,   4.f };

inline float modScaleOf(int32_t dst) noexcept
{
    return dst >= 1 && dst <= static_cast<int32_t>(modScale.size()) ? modScale[static_cast<std::size_t>(dst - 1)] : 1.f;
}

} // namespace kyv
