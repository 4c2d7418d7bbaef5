#include "editor/Knob.h"

#include <cmath>

namespace orx
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr int fullDragPixels = 260;
constexpr int tooltipLength = 64;
} // namespace

Knob::Knob(juce::AudioProcessorValueTreeState& tree, const juce::String& labelText, float diameter)
    : apvts(tree), label(labelText), size(diameter)
{
    lnf.size = diameter;
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(1.25f * pi, 2.75f * pi, true);
    slider.setMouseDragSensitivity(fullDragPixels);
    slider.setVelocityBasedMode(false);
    slider.setVelocityModeParameters(1.0, 1, 0.0, false, juce::ModifierKeys::shiftModifier);
    slider.setLookAndFeel(&lnf);
    // The modulation glow may reach beyond the slider's square.
    slider.setPaintingIsUnclipped(true);
    slider.onDragStart = [this] { dragOpen = true; };
    slider.onDragEnd = [this] { dragOpen = false; };
    addAndMakeVisible(slider);
}

Knob::~Knob()
{
    // Knobs go while the mouse may still hold one (the editor closes under a drag): the host is
    // told that its gesture ended, as the release would have told it.
    slider.onDragEnd = nullptr;
    if (dragOpen && attachment != nullptr)
        param->endChangeGesture();
    slider.setLookAndFeel(nullptr);
}

void Knob::bind(const juce::String& id)
{
    if (id == paramId)
        return;
    attachment.reset();
    paramId = id;
    // An id with no parameter leaves the knob unbound; it must not keep acting on the parameter
    // it had (its menu and its value read through param).
    param = apvts.getParameter(id);
    if (param != nullptr)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(apvts, id, slider);
        slider.setDoubleClickReturnValue(true, param->convertFrom0to1(param->getDefaultValue()));
        setTooltip(param->getName(tooltipLength));
    }
    repaint();
}

void Knob::resized()
{
    // Halves round away from zero, as everywhere on the panel (roundToInt would round them to even).
    const float side = size + 28.f;
    const auto sideRounded = static_cast<int>(std::lround(side));
    slider.setBounds(static_cast<int>(std::lround((static_cast<float>(getWidth()) - side) / 2.f)), 0, sideRounded,
                     sideRounded);
}

} // namespace orx
