#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orx
{

// A rotary knob bound to one parameter, with its label drawn underneath. The mouse works on the
// slider: a drag is one host gesture, a double-click or an Alt-click returns to the default.
class Knob : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Draws the slider: scale ticks, the live-modulation arc, the cached body and the pointer.
    // Also holds the modulation highlight that the panel's refresh writes.
    class KnobLnf : public juce::LookAndFeel_V4
    {
    public:
        ~KnobLnf() override = default;
        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

        bool neonOn = false;
        float neonBase = 0.f; // the knob's own normalised value
        float neonLive = 0.f; // the modulated normalised value
        juce::Colour neonColour;
        float size = 0.f;

        // The body is resampled once for the device's pixel grid and then copied (the same
        // pixels); off, it is resampled from its oversampled image on every paint, which tests
        // compare with.
        static inline bool copyDeviceBodies = true;
    };

    Knob(juce::AudioProcessorValueTreeState& tree, const juce::String& labelText, float diameter);
    ~Knob() override;

    // Binds the slider to the parameter of this id; binding the id it already has does nothing.
    // Callers leave a held knob bound as it is (the link would change in the middle of a drag).
    void bind(const juce::String& id);

    // The mouse is down on the slider, so a drag may be under way.
    bool held() const { return slider.isMouseButtonDown(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Repaints the slider together with the margin its modulation glow reaches beyond the
    // slider's square (the slider paints unclipped), so no stale glow is left behind.
    void repaintWithGlow();

    juce::Slider slider;
    juce::AudioProcessorValueTreeState& apvts;
    juce::String paramId;
    juce::String label;
    float size;
    juce::RangedAudioParameter* param = nullptr;
    KnobLnf lnf;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    bool dragOpen = false; // the slider began a drag gesture and has not ended it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};

} // namespace orx
