#pragma once

#include "editor/Drawing.h"
#include "engine/Patch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace orx
{

class OrnivaProcessor;

namespace scope
{
struct Geometry;
}

// The scope: the current sound's oscillator 1 wave, its filter response, and while it sounds an
// animated layer of glow, waves, particles, a beat ring and activity badges. Passive: the panel's
// refresh fills it and decides when it repaints.
class Display : public juce::Component
{
public:
    struct Badge
    {
        const char* label;
        juce::Colour colour;
    };

    explicit Display(OrnivaProcessor& proc);
    ~Display() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Repaints the glass, where everything the scope shows moves; the bezel around it never
    // changes.
    void repaintGlass();

    OrnivaProcessor& processor;
    kyv::Patch patch;
    float cutoff = 1000.f;
    float signature = -1.f;
    int voices = 0;
    juce::Array<Badge> badges;
    float level = 0.f;
    float prevLevel = 0.f;

    // The animation's clock in milliseconds; tests set a fixed one so pictures repeat.
    std::function<double()> clockMs;

    // While the activity moves, its still parts (the screen and grid, the preview's glow, the
    // glare) are kept as pictures on the device's pixel grid and copied; off, they are drawn on
    // every paint (tests compare the two).
    static inline bool keepStillLayers = true;

private:
    static constexpr int glassInset = 4; // the bezel's width around the glass

    // The glass paints all of the screen within it, opaque: what lies under it, the panel and the
    // bezel, is not painted when only the glass changes.
    class Glass : public juce::Component
    {
    public:
        explicit Glass(Display& owner);
        void paint(juce::Graphics& g) override;

    private:
        Display& display;
    };

    bool keepingLayers() const;
    void paintScreen(juce::Graphics& g);
    void paintGlass(juce::Graphics& g);

    void paintHeader(juce::Graphics& g, const scope::Geometry& geo) const;
    void paintActivity(juce::Graphics& g, const scope::Geometry& geo) const;
    void paintPreview(juce::Graphics& g, const scope::Geometry& geo) const;
    void paintResponse(juce::Graphics& g, const scope::Geometry& geo) const;
    void paintFooter(juce::Graphics& g, const scope::Geometry& geo) const;
    std::vector<juce::Point<float>> previewPoints(const scope::Geometry& geo) const;
    std::vector<juce::Point<float>> responsePoints(const scope::Geometry& geo) const;

    DeviceLayer screenLayer;                       // the screen and its grid
    DeviceLayer previewLayer;                      // the preview's glow
    DeviceLayer glareLayer;                        // the glare over everything
    std::vector<juce::Point<float>> previewShown; // the preview the layer holds
    Glass glass { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Display)
};

} // namespace orx
