#pragma once

#include <array>

namespace kyv
{

// Display names of the eight generated wavetables, in bank order (the index the patch stores).
inline constexpr std::array<const char*, 8> waveTableNames {
    "Analog Morph", "Harmonic Sweep", "Vocal",      "Digital Sync",
    "Pulse Width",  "Glass Spectra",  "Organ Fold", "Bit Grit",
};

// The eight wavetables, generated from harmonic spectra. Each table holds 32 frames of one cycle
// (1024 samples) at 8 band-limited levels; level k keeps harmonics 1 to (512 >> k) - 1. One
// factor per table scales its loudest level-0 frame to a peak of 1, the same for every level, so
// that cross-fading between levels keeps the loudness. Built once, then only read. Plain arrays
// (8 MB): it lives in static storage (waveBank()), never on a stack.
struct WaveBank
{
    static constexpr int levelCount = 8;
    static constexpr int frameCount = 32;
    static constexpr int frameLength = 1024;
    static constexpr int levelStride = frameCount * frameLength; // 32768
    static constexpr int tableSize = levelCount * levelStride;   // 262144

    struct Table
    {
        const char* name;        // a string literal from waveTableNames
        std::array<float, tableSize> data; // sample s of frame f at level k: data[k * 32768 + f * 1024 + s]
    };

    WaveBank();

    std::array<Table, waveTableNames.size()> tables;
};

// The one shared bank, built by the first caller on any thread (a second caller waits until it
// is complete) and never destroyed: it outlasts every render, even one still running while the
// process exits, and goes with the library that holds it. Calling it once ahead of audio keeps
// the build off the audio thread.
const WaveBank& waveBank();

} // namespace kyv
