#include "editor/MatrixRow.h"
#include "editor/ParameterWrite.h"
#include "editor/StepGrid.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>

namespace orx
{

void MatrixRow::refresh()
{
    const int s = static_cast<int>(cellValue(srcCell));
    const int d = static_cast<int>(cellValue(dstCell));
    const float a = cellValue(amtCell);
    if (s == lastSrc && d == lastDst && std::abs(a - lastAmt) <= 0.001f)
        return;
    lastSrc = s;
    lastDst = d;
    lastAmt = a;
    repaint();
}

// A signature of what the grid shows (length, page, and pitch, level, rest and tie of every
// step; not the gate, which it neither shows nor edits), in wrapping 64-bit arithmetic.
void StepGrid::refresh()
{
    constexpr std::uint64_t prime = 1099511628211ull;
    const auto* length = processor.apvts.getRawParameterValue("seqlen");
    std::uint64_t h = length != nullptr ? static_cast<std::uint64_t>(std::max(0.f, length->load())) * 131u : 0u;
    h += static_cast<std::uint64_t>(page);
    {
        const juce::SpinLock::ScopedLockType lock(processor.seqLock);
        for (const auto& step : processor.steps)
        {
            const std::int64_t term = std::int64_t { step.semis } * 7
                                      + static_cast<std::int64_t>(std::floor(step.vel * 100.f)) * 13
                                      + (step.rest ? 1 : 0) + (step.tie ? 2 : 0) + 448;
            h = h * prime + static_cast<std::uint64_t>(term);
        }
    }
    if (h == lastSig)
        return;
    lastSig = h;
    repaint();
}

} // namespace orx
