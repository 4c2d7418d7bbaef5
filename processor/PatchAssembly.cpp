#include "processor/PatchAssembly.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace orx
{

namespace
{

constexpr double slowestTempo = 20.0;     // BPM; slower, zero, negative or NaN tempos count as this
constexpr float shortestDelay = 0.01f;    // seconds
constexpr float longestDelay = 2.f;       // seconds

// lo below the range, else at most hi.
float clampField(float x, float lo, float hi) { return x < lo ? lo : std::min(hi, x); }

// Knob position 0..1 as a bend -1..1, 0 at the centre.
float bendOf(float knob) { return (knob - 0.5f) * 2.f; }

// The macros move fields of the finished patch, never the parameters. Each field is moved by
// one knob only, so the order of the updates does not matter.
void applyMacros(kyv::Patch& p, const std::array<float, rows::numMacros>& knob)
{
    const float bright = bendOf(knob[0]);
    const float warmth = bendOf(knob[1]);
    const float motion = bendOf(knob[2]);
    const float space = bendOf(knob[3]);
    const float attack = bendOf(knob[4]);
    const float width = bendOf(knob[5]);
    const float grit = bendOf(knob[6]);
    const float depth = bendOf(knob[7]);

    p.cutoff = clampField(p.cutoff * std::exp2(2.f * bright), 20.f, 20000.f);
    p.air = clampField(p.air + 4.f * bright, -12.f, 12.f);

    p.warmth = clampField(p.warmth + 6.f * warmth, -12.f, 12.f);

    // Below the centre Motion fades the LFO's cutoff depth out; above it adds up to 1.5 octaves.
    p.motdepth = clampField(p.motdepth + 0.5f * motion, 0.f, 1.f);
    p.lfo1filt = clampField(p.lfo1filt + 1.5f * std::max(motion, 0.f), 0.f, 4.f) * (motion < 0.f ? 1.f + motion : 1.f);

    p.revmix = clampField(p.revmix + 0.35f * space, 0.f, 1.f);
    p.dlymix = clampField(p.dlymix + 0.25f * space, 0.f, 1.f);

    p.aa = clampField(p.aa * std::exp2(3.f * attack), 0.001f, 10.f);
    p.fa = clampField(p.fa * std::exp2(3.f * attack), 0.001f, 10.f);

    p.unidet = clampField(p.unidet * std::exp2(width), 0.f, 0.5f);
    p.unispread = clampField(p.unispread + 0.5f * width, 0.f, 1.f);

    p.mdrive = clampField(p.mdrive + 0.4f * grit, 0.f, 1.f);
    p.drive = clampField(p.drive + 0.4f * grit, 0.f, 1.f);

    p.envamt = clampField(p.envamt * std::exp2(depth), -4.f, 8.f);
    p.res = clampField(p.res + 0.2f * depth, 0.f, 1.f);
}

// A row read for its value: a missing cell reads as 0 and a non-finite value as the row default.
float rowValue(const std::optional<float>& raw, const ParamDef& row)
{
    if (! raw)
        return 0.f;
    return std::isfinite(*raw) ? *raw : row.def;
}

// The delay time from the "dlytime" division and the tempo, then the macro knobs on top: the
// steps that follow the row setters. `read(row)` gives a row's raw value, or nothing when the row
// has no cell.
template <typename ReadRow>
void finish(kyv::Patch& out, ReadRow read, double bpm) noexcept
{
    const auto& table = defs();
    const float division = rowValue(read(rows::dlytime), table[rows::dlytime]);
    out.dlysec = delaySeconds(divIndex(division), bpm);

    std::array<float, rows::numMacros> knob {};
    for (int k = 0; k < rows::numMacros; ++k)
    {
        const auto row = size_t(rows::mac1 + k);
        knob[size_t(k)] = rowValue(read(row), table[row]);
    }
    applyMacros(out, knob);
}

// The one assembly; `read(row)` gives a row's raw value, or nothing when the row has no cell.
template <typename ReadRow>
void assemble(kyv::Patch& out, ReadRow read, double bpm) noexcept
{
    const auto& table = defs();
    out = kyv::Patch {};

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].set)
            if (const std::optional<float> raw = read(i))
                table[i].set(out, *raw);

    finish(out, read, bpm);
}

} // namespace

float delaySeconds(int divisionIndex, double bpm) noexcept
{
    const double tempo = bpm >= slowestTempo ? bpm : slowestTempo;  // false for NaN too
    const auto seconds = static_cast<float>(double(divBeats(divisionIndex)) * 60.0 / tempo);
    return seconds < shortestDelay ? shortestDelay : std::min(seconds, longestDelay);
}

void assemblePatch(kyv::Patch& out, const RawParams& rawValues, double bpm) noexcept
{
    assemble(
        out,
        [&rawValues](size_t row) -> std::optional<float>
        {
            if (const std::atomic<float>* cell = rawValues[row])
                return cell->load();
            return std::nullopt;
        },
        bpm);
}

void assemblePatch(kyv::Patch& out, const std::array<float, numParams>& values, double bpm) noexcept
{
    assemble(out, [&values](size_t row) -> std::optional<float> { return values[row]; }, bpm);
}

const kyv::Patch& PatchAssembler::assemble(const RawParams& cells, double bpm) noexcept
{
    const auto& table = defs();
    // Another set of cells, or the first call: every row's setter runs.
    const bool everyRow = &cells != lastCells;
    if (everyRow)
    {
        rowsApplied = kyv::Patch {};
        lastCells = &cells;
    }
    bool changed = everyRow || std::bit_cast<uint64_t>(bpm) != lastBpmBits;
    lastBpmBits = std::bit_cast<uint64_t>(bpm);

    for (size_t i = 0; i < values.size(); ++i)
    {
        const std::atomic<float>* cell = cells[i];
        if (cell == nullptr)
            continue;
        values[i] = cell->load();
        const auto bits = std::bit_cast<uint32_t>(values[i]);
        if (bits == lastBits[i] && !everyRow)
            continue;
        lastBits[i] = bits;
        changed = true;
        if (i < table.size() && table[i].set)
            table[i].set(rowsApplied, values[i]);
    }

    if (changed)
    {
        assembled = rowsApplied;
        finish(
            assembled,
            [this](size_t row) -> std::optional<float>
            {
                if (lastCells != nullptr && (*lastCells)[row] != nullptr)
                    return values[row];
                return std::nullopt;
            },
            bpm);
    }
    return assembled;
}

} // namespace orx
