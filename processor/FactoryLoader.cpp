/*
 * Turns factory presets into parameter trees, sound documents and playable patches. Both the
 * document and the played patch start from the same tree, which holds one property per table row,
 * so they share its clamping and its delay rounded to a beat division. The document then adds the
 * arpeggiator settings, the names and a chord; the patch is assembled from the tree's values
 * alone.
 */
#include "processor/FactoryLoader.h"

#include "processor/ParamTable.h"
#include "processor/PatchAssembly.h"
#include "processor/SoundDocument.h"

#include <array>
#include <cmath>

namespace orx
{

int nearestDelayDivision(float dlysec, float bpm)
{
    // Seconds to beats: 0.5 s at 120 bpm is 1 beat.
    const float beats = (dlysec * bpm) / 60.f;
    int best = 0;
    // The strict comparison keeps the lower index on a tie, and index 0 when beats is NaN.
    for (int j = 1; j < 12; ++j)
        if (std::abs(divBeats(j) - beats) < std::abs(divBeats(best) - beats))
            best = j;
    return best;
}

juce::ValueTree factoryParams(const kyv::Patch& patch, float soundBpm)
{
    juce::ValueTree params(sounddoc::params);
    for (const auto& row : defs())
    {
        // A row without a getter keeps its table default.
        float value = row.def;
        if (row.get)
        {
            value = row.get(patch);
            // A NaN passes unchanged; the document reader then gives the row its default.
            value = value < row.min ? row.min : (row.max < value ? row.max : value);
        }
        params.setProperty(row.id, static_cast<double>(value), nullptr);
    }
    // Must follow the loop: it replaces the clamped value stored there with a division index from
    // 0 to 11.
    params.setProperty(defs()[rows::dlytime].id, nearestDelayDivision(patch.dlysec, soundBpm), nullptr);
    return params;
}

juce::ValueTree factorySoundDocument(const FactoryPreset& preset)
{
    auto params = factoryParams(preset.make(), preset.bpm);
    const auto& table = defs();
    // These come from the preset, not its patch, and replace the loop's values without clamping.
    params.setProperty(table[rows::arpon].id, preset.arpOn ? 1 : 0, nullptr);
    params.setProperty(table[rows::arpmode].id, preset.arpMode, nullptr);
    params.setProperty(table[rows::arpoct].id, preset.arpOct, nullptr);
    params.setProperty(table[rows::arprate].id, preset.arpRate, nullptr);
    params.setProperty(table[rows::arpgate].id, static_cast<double>(preset.arpGate), nullptr);
    params.setProperty(table[rows::arpswing].id, static_cast<double>(preset.arpSwing), nullptr);

    auto sound = juce::ValueTree(sounddoc::sound);
    sound.setProperty(sounddoc::name, juce::String(preset.name), nullptr);
    sound.setProperty(sounddoc::category, juce::String(preset.category), nullptr);
    sound.appendChild(params, nullptr);
    sound.appendChild(sounddoc::makeChord({ 0, 7, 12 }), nullptr);
    return sound;
}

kyv::Patch factoryPlayedPatch(const FactoryPreset& preset)
{
    const juce::ValueTree params = factoryParams(preset.make(), preset.bpm);
    std::array<float, numParams> values {};
    const auto& rows = defs();
    // Bounded by both sizes; a value without a table row stays 0.
    for (size_t r = 0; r < rows.size() && r < values.size(); ++r)
        values[r] = static_cast<float>(params.getProperty(rows[r].id, rows[r].def));
    kyv::Patch patch;
    assemblePatch(patch, values, preset.bpm);
    return patch;
}

} // namespace orx
