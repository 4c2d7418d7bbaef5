#include "editor/PluginEditor.h"

#include "editor/Layout.h"
#include "processor/PluginProcessor.h"

namespace orx
{
namespace
{
constexpr int minWidth = 800, minHeight = 545;
constexpr int maxWidth = 2400, maxHeight = 1635;
constexpr double aspect = 1600.0 / 1090.0;
constexpr float noDisplayScale = 0.8f;
constexpr int windowFrameAllowance = 90; // title bar and desktop furniture around the window
} // namespace

OrnivaEditor::OrnivaEditor(OrnivaProcessor& processor) : juce::AudioProcessorEditor(processor), proc(processor)
{
    panel = std::make_unique<Panel>(processor);
    addAndMakeVisible(*panel);
    panel->setBounds(0, 0, L::designWidth, L::designHeight);

    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio(aspect);

    // On Linux the toolkit reports a display's user area as its whole area.
    const auto size = initialSize(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    setSize(size.x, size.y);
}

OrnivaEditor::~OrnivaEditor() { panel.reset(); }

float OrnivaEditor::initialScale(const juce::Displays::Display* primary)
{
    if (primary == nullptr)
        return noDisplayScale;
    const float s = static_cast<float>(primary->userArea.getHeight() - windowFrameAllowance)
                    / static_cast<float>(L::designHeight);
    return s < 0.5f ? 0.5f : juce::jmin(s, 1.f);
}

juce::Point<int> OrnivaEditor::initialSize(const juce::Displays::Display* primary)
{
    const float s = initialScale(primary);
    return { static_cast<int>(static_cast<float>(L::designWidth) * s),
             static_cast<int>(s * static_cast<float>(L::designHeight)) };
}

void OrnivaEditor::paint(juce::Graphics& g)
{
    // The panel is opaque but scaled by a transform, so the toolkit does not leave the area it
    // covers out of this paint: only what it does not cover is filled. One unit in from its edge
    // is kept in the fill, so a pixel the panel covers only in part is still filled beneath it.
    if (panel != nullptr)
        g.excludeClipRegion(getLocalArea(panel.get(), panel->getLocalBounds().toFloat()).toNearestInt().reduced(1));
    g.fillAll(juce::Colour(0xFF0A0908));
}

void OrnivaEditor::resized()
{
    if (panel != nullptr)
        panel->setTransform(juce::AffineTransform::scale(static_cast<float>(getWidth()) / L::designWidth));
}

} // namespace orx
