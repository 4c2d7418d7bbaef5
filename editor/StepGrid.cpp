/*
 * Turns mouse presses and drags on the grid into edits of the processor's steps. A press picks the
 * column and the zone and notes the step's pitch and level; later drags reuse that choice, so a
 * drag stays with its column wherever the pointer goes. Both handlers reach the step through
 * stepAt, hold the step lock meanwhile and clear lastSig before they return.
 */
#include "editor/StepGrid.h"

#include "editor/ParameterWrite.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace orx
{
namespace
{
constexpr int columns = 16;
constexpr int pitchRange = 24;       // semitones either way
constexpr float minLevel = 0.05f;
constexpr float pitchLaneBottom = 52; // distance of the pitch area's bottom from the grid's bottom
constexpr float levelLaneBottom = 34; // the same for the level lane; the rest/tie lane lies below

int nearest(float x) { return static_cast<int>(std::round(x)); }
} // namespace

StepGrid::StepGrid(OrnivaProcessor& proc) : processor(proc) {}

float StepGrid::columnWidth() const { return static_cast<float>(getWidth()) * 0.0625f; }

kyv::SeqStep& StepGrid::stepAt(int c)
{
    // c must lie in 0..15. The page is clamped, so page 3 with column 15 reaches step 63, the
    // last.
    return processor.steps[static_cast<size_t>(juce::jlimit(0, 3, page) * columns + c)];
}

void StepGrid::mouseDown(const juce::MouseEvent& e)
{
    const float colW = columnWidth();
    const float x = e.position.x;
    const float y = e.position.y;
    const float height = static_cast<float>(getHeight());
    column = juce::jlimit(0, columns - 1, static_cast<int>(x / colW));
    // y grows downwards: at a height of 200 the pitch zone ends at 148 and the level zone at 166.
    zone = y < height - pitchLaneBottom ? pitchZone : y < height - levelLaneBottom ? levelZone : laneZone;

    const juce::SpinLock::ScopedLockType lock(processor.seqLock);
    auto& s = stepAt(column);
    if (zone == pitchZone)
    {
        if (e.getNumberOfClicks() >= 2)
            s.semis = 0;
        // Read after the double-click reset, so a drag that follows starts from 0.
        semisAtDown = s.semis;
        velAtDown = s.vel;
        s.rest = false; // touching a step's pitch makes it play
    }
    else if (zone == laneZone)
    {
        // normal -> tie -> rest -> normal
        if (s.tie)
        {
            s.rest = true;
            s.tie = false;
        }
        else if (s.rest)
            s.rest = false;
        else
            s.tie = true;
        semisAtDown = s.semis;
        velAtDown = s.vel;
    }
    else
    {
        semisAtDown = s.semis;
        velAtDown = s.vel;
        s.vel = juce::jlimit(minLevel, 1.f, (x - static_cast<float>(column) * colW) / colW);
    }
    lastSig = 0; // the next refresh shows the change
}

void StepGrid::mouseDrag(const juce::MouseEvent& e)
{
    const juce::SpinLock::ScopedLockType lock(processor.seqLock);
    auto& s = stepAt(column);
    if (zone == levelZone)
    {
        const float moved = static_cast<float>(nearest(e.position.x - e.mouseDownPosition.x));
        s.vel = juce::jlimit(minLevel, 1.f, moved / columnWidth() + velAtDown);
    }
    else if (zone == pitchZone)
    {
        // The scale matches paint, where 24 semitones span half the pitch area less 6 units. At a
        // height of 256 that is 4 pixels each, so 20 pixels up give moved = -5 and raise the pitch
        // by 5.
        const float pixelsPerSemitone = (static_cast<float>(getHeight()) - 64.f) / 48.f;
        const int moved = nearest(static_cast<float>(nearest(e.position.y - e.mouseDownPosition.y)) / pixelsPerSemitone);
        s.semis = juce::jlimit(-pitchRange, pitchRange, semisAtDown - moved);
    }
    lastSig = 0;
}

} // namespace orx
