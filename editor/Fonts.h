#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace orx
{

// The three embedded typefaces: Michroma for the logo and the sound name, Barlow Semi Condensed
// SemiBold and Bold for every other text. Made on first use, released with the last editor.
class Fonts
{
public:
    juce::Typeface::Ptr logoFace;
    juce::Typeface::Ptr semiFace;
    juce::Typeface::Ptr boldFace;

    static std::unique_ptr<Fonts>& instance();
    static Fonts& get();

    static juce::Font logo(float height);
    static juce::Font semi(float height, float kerning);
    static juce::Font bold(float height, float kerning);

    // The face for the few symbols no embedded font holds ("◉"): DejaVu Sans, which setup
    // installs. Texts drawn with it are measured with the same font.
    static juce::Font symbol(float height);
};

} // namespace orx
