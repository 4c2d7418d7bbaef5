#pragma once

#include "engine/Patch.h"
#include "processor/ParamTable.h"

#include <array>
#include <atomic>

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

// Delay time in seconds of tempo division `divisionIndex` at `bpm`, held to 0.01 .. 2 s.
float delaySeconds(int divisionIndex, double bpm) noexcept;

} // namespace orx
