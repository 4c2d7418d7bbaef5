#pragma once

#include "engine/SeqStep.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace orx
{

class OrnivaProcessor;

// Sixteen of the 64 sequencer steps (one page): pitch, level and a rest/tie lane per column. It
// edits the processor's steps under the step lock and shows them at the next refresh.
class StepGrid : public juce::Component
{
public:
    explicit StepGrid(OrnivaProcessor& proc);
    ~StepGrid() override = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Repaints when the visible steps, the page or the length changed since the last repaint.
    void refresh();

    enum Zone { pitchZone = 0, levelZone = 1, laneZone = 2 };

    int page = 0;
    OrnivaProcessor& processor;
    std::uint64_t lastSig = 0;
    int column = 0;
    int zone = pitchZone;
    int semisAtDown = 0;
    float velAtDown = 0.f;

private:
    float columnWidth() const;
    kyv::SeqStep& stepAt(int visibleColumn); // only with the step lock entered

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepGrid)
};

} // namespace orx
