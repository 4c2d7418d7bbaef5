#pragma once

#include "engine/Patch.h"
#include "processor/ParamTable.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace orx
{

// One raw (unnormalised) parameter cell per table row, in row order. A null cell stands for a
// parameter that does not exist: its field keeps the default, and the delay division or a
// macro read it as 0.
using RawParams = std::array<std::atomic<float>*, numParams>;

// Assembles the patch that the engine plays: the default patch, every row setter on its raw
// value, the delay time from the "dlytime" division and the tempo (below 20 BPM or not a number
// counts as 20), then the eight macro knobs on top. Reads each cell once, without a lock, and
// neither allocates nor throws: safe on the audio thread and on the message thread at once.
void assemblePatch(kyv::Patch& out, const RawParams& rawValues, double bpm) noexcept;

// The same assembly from plain values, for callers that hold no parameter tree.
void assemblePatch(kyv::Patch& out, const std::array<float, numParams>& values, double bpm) noexcept;

// The patch the audio thread assembles block after block, kept between calls: the same patch as
// assemblePatch gives, bit for bit, at a fraction of its cost when few rows change. A row's setter
// writes fields of its own from its value alone, so only the rows whose raw value changed (by its
// bits) since the last call run their setters; the delay time and the macros are applied anew
// only when a row or the tempo changed. Reads each cell once per call and neither allocates nor
// throws. One thread at a time: the audio thread keeps one of its own.
class PatchAssembler
{
public:
    // The patch of the cells' values at this tempo; valid until the next call. The cells are
    // taken by their place: an array of cells that changes where it points is assembled anew
    // only when it is another array.
    const kyv::Patch& assemble(const RawParams& cells, double bpm) noexcept;

private:
    const RawParams* lastCells = nullptr; // the cells the kept patch was assembled from
    kyv::Patch rowsApplied {};            // every row's setter on its last value
    kyv::Patch assembled {};              // rowsApplied with the delay time and the macros
    std::array<float, numParams> values {};
    std::array<uint32_t, numParams> lastBits {};
    uint64_t lastBpmBits = 0;
};

// Delay time in seconds of tempo division `divisionIndex` at `bpm`, held to 0.01 .. 2 s.
float delaySeconds(int divisionIndex, double bpm) noexcept;

} // namespace orx
