#pragma once

#include "editor/KnobBodyCache.h"
#include "editor/Panel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orx
{

class OrnivaProcessor;

// The editor window: one panel laid out at 1600 x 1090 and scaled uniformly to the window's
// width. The window keeps the panel's aspect ratio within 800 x 545 .. 2400 x 1635.
class OrnivaEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrnivaEditor(OrnivaProcessor& processor);
    ~OrnivaEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The first window scale for a primary display's user-area height; without a display 0.8.
    static float initialScale(const juce::Displays::Display* primary);
    // The first window size: the design size at that scale, each side truncated.
    static juce::Point<int> initialSize(const juce::Displays::Display* primary);

    OrnivaProcessor& proc;
    std::unique_ptr<Panel> panel;
    KnobBodyCacheUser cacheUser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrnivaEditor)
};

} // namespace orx
