#pragma once

#include <juce_graphics/juce_graphics.h>

namespace texturegen
{
struct PanelTextures
{
    juce::Image wood, woodR, metal, metalDark;
};

// A 1600 x 1090 sketch of the front panel as the editor shades it, for judging the textures by
// eye: wooden cheeks, the tinted metal face, a few module plates and the keyboard bed.
juce::Image makePanelPreview(const PanelTextures& textures);
} // namespace texturegen
