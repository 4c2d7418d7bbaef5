#pragma once

#include "editor/ParameterWrite.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orx
{

class OrnivaProcessor;

// One modulation slot in three cells: the source and destination open their choice menus, the
// amount is dragged (Shift for fine steps) and reset by a double-click.
class MatrixRow : public juce::Component
{
public:
    MatrixRow(OrnivaProcessor& proc, int slotIndex);
    ~MatrixRow() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Shows the choice popup of the source or destination parameter.
    void menu(const juce::String& id, const juce::StringArray& names);
    // That popup as data, and its result (both also used by tests).
    juce::PopupMenu choiceMenu(const juce::String& id, const juce::StringArray& names) const;
    void choose(const juce::String& id, int result);

    // Takes the slot's current values and repaints when they differ from what it shows.
    void refresh();

    bool compact = false; // the ADVANCED page's rows draw their texts smaller
    OrnivaProcessor& processor;
    int index;
    juce::String srcId, dstId, amtId;
    ValueCell srcCell, dstCell, amtCell;
    int lastSrc = -1, lastDst = -1;
    float lastAmt = 9.f; // outside -1..1, so the first refresh repaints
    float amtAtDown = 0.f;
    bool dragging = false;

private:
    float third() const;
    // Ends the amount's drag and its gesture, if one is open.
    void endDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixRow)
};

} // namespace orx
