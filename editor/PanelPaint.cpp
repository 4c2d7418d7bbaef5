/*
 * Paints the panel in two layers. The fixed scenery is rendered by paintBackground into bgImage at
 * the display's pixel scale, and paint copies that image until the scale moves beyond a small
 * slack. The modulation highlights are drawn live on top, from the neon colour and source name
 * held by each module, and are left out while the page component is visible. A highlight is built
 * only if its module is lit and one of the rectangles from highlightReach meets the clip region,
 * so ring sizes and those rectangles have to be changed together.
 */
#include "editor/Panel.h"

#include "editor/Drawing.h"
#include "editor/Fonts.h"
#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/Textures.h"
#include "editor/UiText.h"

#include <algorithm>
#include <cmath>

namespace orx
{
namespace
{
constexpr float minBackgroundScale = 1.f;
constexpr float maxBackgroundScale = 3.f;
constexpr float backgroundScaleSlack = 0.05f; // a smaller move keeps the cached image

constexpr float textureTile = 320.f;
constexpr float cheekWidth = 52.f;
constexpr float rightCheekX = 1548.f;
// Fills the gap between the cheeks: 52 + 1496 = 1548, which is rightCheekX.
const juce::Rectangle<float> face { 52.f, 0.f, 1496.f, 812.f };
const juce::Colour backgroundFill { 0xFF0A0908 };
const juce::Colour metalTint { 0x2E28221A };
const juce::Colour woodHighlight { 0x1AFFE6C8 };
const juce::Colour keyboardBed { 0xFF0B0A09 };

const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// A wooden side cheek, 52 wide over the whole height, shaded as a rounded block lit from above
// the face, with a shadow where it meets the face and a lit outer edge.
void cheek(juce::Graphics& g, float x, const juce::Image& wood, bool left)
{
    const juce::Rectangle<float> strip(x, 0.f, cheekWidth, static_cast<float>(L::designHeight));
    if (wood.isValid())
    {
        g.setOpacity(1.f); // the image takes the current colour's opacity
        g.drawImage(wood, strip);
    }

    // Both cheeks are darker at the edge that meets the face.
    auto shading = horizontalGradient(alpha8(black, left ? 89 : 115), x, alpha8(black, left ? 115 : 89), x + cheekWidth);
    // The right cheek's stops mirror the left's: 1 - 0.62 = 0.38, 1 - 0.40 = 0.60 and 1 - 0.18 =
    // 0.82.
    shading.addColour(left ? 0.18 : 0.38, juce::Colours::transparentBlack);
    shading.addColour(left ? 0.40 : 0.60, woodHighlight);
    shading.addColour(left ? 0.62 : 0.82, juce::Colours::transparentBlack);
    g.setGradientFill(shading);
    g.fillRect(strip);

    if (left)
    {
        g.setGradientFill(horizontalGradient(juce::Colours::transparentBlack, x + 38.f, alpha8(black, 128), x + 52.f));
        g.fillRect(strip.withTrimmedLeft(38.f));
    }
    else
    {
        g.setGradientFill(horizontalGradient(alpha8(black, 128), x, juce::Colours::transparentBlack, x + 14.f));
        g.fillRect(strip.withWidth(14.f));
    }

    // The outer edge is the left cheek's first 2 units and the right cheek's last 2, hence x + 50
    // of 52.
    g.setColour(alpha8(white, 20));
    g.fillRect(strip.withX(left ? x : x + 50.f).withWidth(2.f));
}

void screws(juce::Graphics& g)
{
    struct Screw
    {
        float x, y, slotDegrees;
    };
    // Positions are the top-left corners of 14-wide heads, each 10 in from the face's edges: 1524
    // + 14 = 1538 against 1548, and 788 + 14 = 802 against 812.
    constexpr Screw heads[] = { { 62.f, 10.f, 20.f }, { 1524.f, 10.f, -35.f }, { 62.f, 788.f, 70.f }, { 1524.f, 788.f, 5.f } };
    for (const auto& s : heads)
    {
        g.setColour(alpha8(black, 178));
        g.fillEllipse(s.x, s.y + 1.f, 14.f, 14.f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFA7A29A), s.x + 5.f, s.y + 4.f,
                                               juce::Colour(0xFF4A4642), s.x + 12.f, s.y + 13.f, true));
        g.fillEllipse(s.x, s.y, 14.f, 14.f);

        juce::Path slot;
        // Built around the origin so that the rotation turns the slot about its own middle; the
        // translation by 7, half a head, then centres it.
        slot.addRectangle(-5.f, -1.f, 10.f, 2.f);
        g.setColour(alpha8(black, 140));
        g.fillPath(slot, juce::AffineTransform::rotation(juce::degreesToRadians(s.slotDegrees))
                             .translated(s.x + 7.f, s.y + 7.f));
    }
}

void logo(juce::Graphics& g)
{
    const auto font = Fonts::logo(36.f);
    g.setFont(font);
    const juce::Rectangle<float> word(82.f, 30.f, 300.f, 40.f);
    g.setColour(alpha8(black, 153));
    g.drawText("ORNIVA", word.translated(0.f, 1.f), juce::Justification::centredLeft, true);
    g.setColour(col::label);
    g.drawText("ORNIVA", word, juce::Justification::centredLeft, true);

    // The "X" follows the word and a space as this font measures them.
    const float wordWidth = font.getStringWidthFloat("ORNIVA ");
    g.setColour(col::accent);
    g.drawText("X", juce::Rectangle<float>(std::trunc(wordWidth + 4.f + 82.f), 30.f, 60.f, 40.f),
               juce::Justification::centredLeft, true);

    g.setColour(col::dim);
    g.setFont(Fonts::semi(12.f, 0.14f));
    g.drawText(utf8("KYVELT INSTRUMENTS · POLYPHONIC SYNTHESIZER"), juce::Rectangle<float>(82.f, 70.f, 330.f, 16.f),
               juce::Justification::centredLeft, true);
}

void wheelBlock(juce::Graphics& g)
{
    const auto block = L::wheelsBlock.toFloat();
    Tex::tile(g, Tex::get().metal, block, textureTile);
    g.setColour(metalTint);
    g.fillRect(block);
    g.setGradientFill(verticalGradient(alpha8(white, 10), block.getY(), alpha8(black, 76), block.getBottom()));
    g.fillRect(block);
    // The shadow where the block meets the keys.
    g.setGradientFill(horizontalGradient(juce::Colours::transparentBlack, block.getRight() - 6.f, alpha8(black, 128),
                                 block.getRight()));
    g.fillRect(block.withTrimmedLeft(block.getWidth() - 6.f));
}

// The tag's text runs: the mark from the symbol face, the source name in the bold face.
const juce::String& tagMark()
{
    static const juce::String mark = utf8("◉ ");
    return mark;
}

// highlightTag measures with these same two fonts that drawTagText draws with; a change made in
// only one place would leave the text off the size of its box.
juce::Font tagMarkFont() { return Fonts::symbol(13.f); }
juce::Font tagTextFont() { return Fonts::bold(13.f, 0.08f); }

void drawTagText(juce::Graphics& g, const juce::String& source, juce::Rectangle<float> box)
{
    const auto markFont = tagMarkFont();
    juce::GlyphArrangement run;
    // The zero origin is provisional: only the offset between the two runs matters, as
    // justifyGlyphs then moves the whole line to the middle of the box.
    run.addLineOfText(markFont, tagMark(), 0.f, 0.f);
    run.addLineOfText(tagTextFont(), source, markFont.getStringWidthFloat(tagMark()), 0.f);
    run.justifyGlyphs(0, run.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                      juce::Justification::centred);
    run.draw(g);
}

void highlight(juce::Graphics& g, const ModuleInfo& m)
{
    const auto area = m.area.toFloat();
    const auto n = m.neon;

    g.setColour(alpha8(n, 18));
    // The strokes are 4 wide but only 2.5 apart, so they overlap and the glow thickens. The
    // outermost ends at 12.5 + 2 = 14.5 outside the module, within the 16 that highlightReach
    // allows.
    for (const float grow : { 12.5f, 10.f, 7.5f, 5.f, 2.5f })
        g.drawRoundedRectangle(area.expanded(grow), 10.f + grow, 4.f);
    g.setColour(n);
    g.drawRoundedRectangle(area, 10.f, 1.4f);
    g.setColour(alpha8(n, 26));
    // An 8-wide stroke centred 4 inside covers the band from the module's edge to 8 within it.
    g.drawRoundedRectangle(area.reduced(4.f), 8.f, 8.f);

    const auto box = Panel::highlightTag(m.area, m.neonSource);
    g.setColour(alpha8(n, 31));
    // The widest ring ends at 4.5 + 1 = 5.5 from the tag, inside the 6 that highlightReach adds.
    for (const float grow : { 4.5f, 3.f, 1.5f })
        g.drawRoundedRectangle(box.expanded(grow), 10.f, 2.f);
    g.setColour(alpha8(n, 46));
    g.fillRoundedRectangle(box, 10.f);
    g.setColour(n);
    g.drawRoundedRectangle(box, 10.f, 1.f);
    drawTagText(g, m.neonSource, box);
}
} // namespace

float Panel::backgroundScale(float physicalPixelScale)
{
    // A NaN would pass through jlimit unchanged and end up in the image size, so a non-finite
    // scale becomes 1. Finite ones are clamped: 0.5 gives 1 and 4 gives 3.
    if (!std::isfinite(physicalPixelScale))
        return minBackgroundScale;
    return juce::jlimit(minBackgroundScale, maxBackgroundScale, physicalPixelScale);
}

bool Panel::backgroundOutdated(bool cached, float cachedScale, float wantedScale)
{
    // Compared with the scale the image was made at, not the last one asked for, so small moves
    // add up. An image made at 1.5 serves 1.54 but is remade at 1.56.
    return !cached || std::abs(wantedScale - cachedScale) > backgroundScaleSlack;
}

juce::Rectangle<float> Panel::highlightTag(juce::Rectangle<int> moduleArea, const juce::String& source)
{
    const float tw = tagMarkFont().getStringWidthFloat(tagMark()) + tagTextFont().getStringWidthFloat(source);
    const auto a = moduleArea.toFloat();
    // The text gets 9 of padding on each side, and the tag ends 14 short of the module's right
    // edge. With that edge at 500 and text 100 wide, the tag runs from 368 to 486.
    return { a.getRight() - 14.f - (tw + 18.f), a.getY() + 9.f, tw + 18.f, 22.f };
}

void Panel::paint(juce::Graphics& g)
{
    const float s = backgroundScale(g.getInternalContext().getPhysicalPixelScaleFactor());
    if (backgroundOutdated(bgImage.isValid(), bgScale, s))
    {
        bgScale = s;
        // Opaque from its first fill on, so it needs no alpha: copying it is then a plain copy
        // of rows instead of a blend of every pixel.
        bgImage = juce::Image(juce::Image::RGB, static_cast<int>(static_cast<float>(L::designWidth) * s),
                              static_cast<int>(static_cast<float>(L::designHeight) * s), false);
        juce::Graphics cache(bgImage);
        // Lets paintBackground work in design units whatever the image's pixel size.
        cache.addTransform(juce::AffineTransform::scale(s));
        paintBackground(cache);
    }
    if (bgImage.isValid())
    {
        g.setOpacity(1.f);
        // Stretched to the panel's bounds, so an image kept within the slack, or rounded down to
        // whole pixels, still covers the panel.
        g.drawImage(bgImage, getLocalBounds().toFloat());
    }
    if (page == nullptr || !page->isVisible())
        paintHighlights(g);
}

// A highlight's rings reach from 16 outside its module to 8 inside its edge (their rounded
// corners keep clear of a rectangle 10 inside it), its tag's rings 6 around the tag.
std::array<juce::Rectangle<int>, 5> Panel::highlightReach(const ModuleInfo& m)
{
    const auto outer = m.area.expanded(16);
    const auto inner = m.area.reduced(10);
    // Four bands form a frame around the inner rectangle, and the fifth entry is the tag. For a
    // module at 100, 100 sized 200 by 100, the top band spans y 84 to 110 and the left one x 84 to
    // 110; a repaint wholly inside 110 to 290 by 110 to 190 and clear of the tag meets none of
    // them.
    return { outer.withBottom(inner.getY()),
             outer.withTop(inner.getBottom()),
             juce::Rectangle<int>::leftTopRightBottom(outer.getX(), inner.getY(), inner.getX(), inner.getBottom()),
             juce::Rectangle<int>::leftTopRightBottom(inner.getRight(), inner.getY(), outer.getRight(), inner.getBottom()),
             highlightTag(m.area, m.neonSource).expanded(6.f).getSmallestIntegerContainer() };
}

void Panel::paintHighlights(juce::Graphics& g)
{
    // A knob repainting inside a lit module would make its highlight build all its rings for
    // nothing.
    for (const auto& m : modules)
    {
        // updateNeon marks an unlit module with a fully transparent colour.
        if (m.neon.getAlpha() == 0)
            continue;
        const auto reach = highlightReach(m); // measures the tag's text: only for lit modules
        if (std::any_of(reach.begin(), reach.end(), [&g](auto r) { return g.clipRegionIntersects(r); }))
            highlight(g, m);
    }
}

void Panel::paintBackground(juce::Graphics& g)
{
    // Has to come first and cover everything: the image is created without being cleared, so its
    // pixels are undefined until this fill.
    g.fillAll(backgroundFill);
    cheek(g, 0.f, Tex::get().wood, true);
    cheek(g, rightCheekX, Tex::get().woodR, false);

    Tex::tile(g, Tex::get().metal, face, textureTile);
    g.setColour(metalTint);
    g.fillRect(face);
    auto light = verticalGradient(alpha8(white, 13), 0.f, alpha8(black, 71), face.getBottom());
    light.addColour(0.55, alpha8(black, 31));
    g.setGradientFill(light);
    g.fillRect(face);
    // A radial glow centred on the face's top edge with a radius of 1290.88 - 470.88 = 820; the
    // fill below cuts it off at a height of 380.
    g.setGradientFill(juce::ColourGradient(alpha8(white, 23), 470.88f, 0.f, juce::Colours::transparentWhite,
                                           1290.88f, 0.f, true));
    g.fillRect(face.withHeight(380.f));
    g.setColour(alpha8(white, 18));
    g.fillRect(face.withHeight(2.f));
    g.setGradientFill(verticalGradient(juce::Colours::transparentBlack, 806.f, alpha8(black, 128), 812.f));
    g.fillRect(face.withTrimmedTop(806.f));

    screws(g);
    logo(g);

    for (const auto& m : modules)
    {
        // Area, title and led become part of the cached image, so a later change to them shows
        // only once the image is remade.
        plate(g, m.area.toFloat(), 10.f);
        moduleHeader(g, m.area.toFloat(), m.title, m.led);
    }

    // The step down from the face to the keyboard bed.
    g.setGradientFill(verticalGradient(juce::Colour(0xFF2C2A26), 812.f, juce::Colour(0xFF151412), 834.f));
    g.fillRect(juce::Rectangle<float>(52.f, 812.f, 1496.f, 22.f));
    g.setColour(alpha8(black, 153));
    g.fillRect(juce::Rectangle<float>(52.f, 812.f, 1496.f, 2.f));
    g.setColour(keyboardBed);
    g.fillRect(juce::Rectangle<float>(52.f, 834.f, 1496.f, 256.f));

    // Painted last, so nothing else in the background covers the block or its shadow.
    wheelBlock(g);
}

} // namespace orx
