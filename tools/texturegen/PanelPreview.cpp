/*
 * Paints the panel sketch from back to front, each layer covering or tinting what lies below it:
 * the cheeks, the metal face with its tint and shading, the module plates, then the keyboard bed
 * with its wheel area. The helpers share one graphics context and leave their last colour or fill
 * set in it, so each sets its own before drawing. Coordinates are absolute panel units, one per
 * pixel of the result.
 */
#include "PanelPreview.h"

#include "BinaryData.h"

namespace texturegen
{
namespace
{
// Alpha 0x2E is 46 of 255, so the tint covers about 18 percent and the metal's grain stays
// visible.
const juce::Colour metalTint(0x2E28221A);

// Repeats the image every 320 units from the origin, as the editor tiles its 640-pixel squares.
void tile(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // The pattern is anchored at the panel's origin and not at the area, so plates at different
    // places show different parts of the texture. A 640-pixel image gets scale 0.5; the width must
    // not be zero, as it is the divisor.
    g.setFillType(juce::FillType(image, juce::AffineTransform::scale(320.f / static_cast<float>(image.getWidth()))));
    g.fillRect(area);
}

void fillVertical(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill(juce::ColourGradient(top, 0.f, area.getY(), bottom, 0.f, area.getBottom(), false));
    g.fillRect(area);
}

void cheek(juce::Graphics& g, float x, const juce::Image& image, bool left)
{
    // drawImage paints with the current colour's opacity: whatever was set last must not fade it.
    g.setOpacity(1.f);
    g.drawImage(image, {x, 0.f, 52.f, 1090.f}, juce::RectanglePlacement::stretchToFit);
    juce::ColourGradient shading(juce::Colours::black.withAlpha(juce::uint8(left ? 89 : 115)), x, 0.f,
                                 juce::Colours::black.withAlpha(juce::uint8(left ? 115 : 89)), x + 52.f, 0.f, false);
    // The right cheek's stops mirror the left's: 0.18, 0.40 and 0.62 become 0.82, 0.60 and 0.38,
    // so both are lit symmetrically about the panel's middle.
    shading.addColour(left ? 0.18 : 0.38, juce::Colours::transparentBlack);
    shading.addColour(left ? 0.40 : 0.60, juce::Colour(0x1AFFE6C8));
    shading.addColour(left ? 0.62 : 0.82, juce::Colours::transparentBlack);
    g.setGradientFill(shading);
    g.fillRect(x, 0.f, 52.f, 1090.f);

    // The shadow fills the 14 units next to the face: 38 to 52 on the left cheek, 0 to 14 on the
    // right one.
    const float shadowX = left ? x + 38.f : x;
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(juce::uint8(left ? 0 : 128)), shadowX, 0.f,
                                           juce::Colours::black.withAlpha(juce::uint8(left ? 128 : 0)), shadowX + 14.f, 0.f, false));
    g.fillRect(shadowX, 0.f, 14.f, 1090.f);
    g.setColour(juce::Colours::white.withAlpha(juce::uint8(20)));
    g.fillRect(left ? x : x + 50.f, 0.f, 2.f, 1090.f);
}

void plate(juce::Graphics& g, juce::Rectangle<float> r, const juce::Image& metalDark, const juce::Font& titleFont,
           const juce::String& title)
{
    g.setColour(juce::Colours::white.withAlpha(juce::uint8(10)));
    // Drawn one unit low and before the plate, which then covers most of it and leaves a pale line
    // under the bottom edge.
    g.drawRoundedRectangle(r.translated(0.f, 1.f), 10.f, 1.f);
    g.saveState();
    juce::Path outline;
    outline.addRoundedRectangle(r, 10.f);
    // The fills below are plain rectangles; this clip gives them the rounded corners. It has to be
    // lifted before the dark outline is drawn, since half of that line's width lies outside the
    // path.
    g.reduceClipRegion(outline);
    tile(g, metalDark, r);
    fillVertical(g, r, juce::Colours::white.withAlpha(juce::uint8(13)), juce::Colours::black.withAlpha(juce::uint8(46)));
    g.setColour(juce::Colours::white.withAlpha(juce::uint8(15)));
    g.fillRect(r.getX(), r.getY(), r.getWidth(), 1.f);
    fillVertical(g, {r.getX(), r.getBottom() - 6.f, r.getWidth(), 6.f}, juce::Colours::transparentBlack,
                 juce::Colours::black.withAlpha(juce::uint8(115)));
    g.restoreState();
    g.setColour(juce::Colour(0xFF0E0D0C));
    g.drawRoundedRectangle(r, 10.f, 1.f);

    g.setColour(juce::Colour(0xFFFF8A3D));
    g.fillEllipse(r.getX() + 14.f, r.getY() + 16.f, 9.f, 9.f);
    g.setColour(juce::Colour(0xFFEFE7D2));
    g.setFont(titleFont);
    // The text box is centred at 10 + 21 / 2 = 20.5 below the plate's top, level with the lamp's
    // centre at 16 + 9 / 2.
    g.drawText(title, juce::Rectangle<float>(r.getX() + 31.f, r.getY() + 10.f, 300.f, 21.f),
               juce::Justification::centredLeft);
}
} // namespace

juce::Image makePanelPreview(const PanelTextures& textures)
{
    juce::Image image(juce::Image::ARGB, 1600, 1090, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xFF0A0908));

    cheek(g, 0.f, textures.wood, true);
    cheek(g, 1548.f, textures.woodR, false);

    // The widths must add up: 52 + 1496 = 1548, where the right cheek starts, and 52 more make
    // 1600.
    const juce::Rectangle<float> face(52.f, 0.f, 1496.f, 812.f);
    tile(g, textures.metal, face);
    g.setColour(metalTint);
    g.fillRect(face);
    juce::ColourGradient faceShade(juce::Colours::white.withAlpha(juce::uint8(13)), 0.f, 0.f,
                                   juce::Colours::black.withAlpha(juce::uint8(71)), 0.f, 812.f, false);
    faceShade.addColour(0.55, juce::Colours::black.withAlpha(juce::uint8(31)));
    g.setGradientFill(faceShade);
    g.fillRect(face);

    auto bold = juce::Typeface::createSystemTypefaceFor(BinaryData::BarlowSemiCondensedBold_ttf,
                                                        BinaryData::BarlowSemiCondensedBold_ttfSize);
    juce::Font titleFont(bold);
    titleFont.setHeight(18.f);
    titleFont.setExtraKerningFactor(0.16f);

    const char* titles[] = {"OSC 1", "OSC 2", "MIXER", "FILTER", "FILTER ENV", "AMP ENV", "LFO 1", "EFFECTS"};
    for (int i = 0; i < 8; ++i)
    {
        // Four plates to a row, 12 units apart: i = 5 is column 1 of row 1, at x = 440 and y =
        // 460. The last column ends at 1532 and the lower row at 798, both inside the face.
        const float x = 72.f + static_cast<float>(i % 4) * 368.f;
        const float y = 110.f + static_cast<float>(i / 4) * 350.f;
        plate(g, {x, y, 356.f, 338.f}, textures.metalDark, titleFont, titles[i]);
    }

    fillVertical(g, {52.f, 812.f, 1496.f, 22.f}, juce::Colour(0xFF2C2A26), juce::Colour(0xFF151412));
    g.setColour(juce::Colour(0xFF0B0A09));
    g.fillRect(52.f, 834.f, 1496.f, 256.f);
    const juce::Rectangle<float> wheels(52.f, 834.f, 170.f, 238.f);
    tile(g, textures.metal, wheels);
    g.setColour(metalTint);
    g.fillRect(wheels);
    fillVertical(g, wheels, juce::Colours::white.withAlpha(juce::uint8(10)), juce::Colours::black.withAlpha(juce::uint8(76)));
    return image;
}
} // namespace texturegen
