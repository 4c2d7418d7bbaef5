#include "editor/Drawing.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/Textures.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orx
{
namespace
{
constexpr float textureTile = 320.f;

} // namespace

juce::ColourGradient verticalGradient(juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    return juce::ColourGradient(top, 0.f, y1, bottom, 0.f, y2, false);
}

juce::ColourGradient horizontalGradient(juce::Colour left, float x1, juce::Colour right, float x2)
{
    return juce::ColourGradient(left, x1, 0.f, right, x2, 0.f, false);
}

juce::Colour matrixSourceColour(int source)
{
    switch (source)
    {
        case 0: return col::dim;
        case 1:
        case 2: return col::neonLfo;
        case 5: return col::neonVel;
        case 6: return col::neonWheel;
        case 7: return col::neonAt;
        default: return col::trace2; // the envelopes, KEY, RANDOM, PITCH BEND
    }
}

std::uint8_t alphaByte(float alpha)
{
    if (!(alpha > 0.f))
        return 0;
    if (alpha >= 1.f)
        return 255;
    return static_cast<std::uint8_t>(std::lround(alpha * 255.f));
}

void screen(juce::Graphics& g, juce::Rectangle<float> r, float inset)
{
    g.setColour(alpha8(juce::Colours::white, 20)); // the lit lower edge
    g.drawRoundedRectangle(r.translated(0.f, 1.f), 8.f, 1.f);
    g.setColour(col::bezel);
    g.fillRoundedRectangle(r, 8.f);

    const auto inner = r.reduced(inset);
    g.setColour(col::display);
    g.fillRoundedRectangle(inner, 5.f);
    // Ten overlapping rings darken the glass towards its edge.
    g.setColour(alpha8(juce::Colours::black, 18));
    for (int i = 0; i < 10; ++i)
        g.drawRoundedRectangle(inner.reduced(static_cast<float>(i)), 5.f, 1.5f);
}

void glare(juce::Graphics& g, juce::Rectangle<float> r)
{
    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path glass;
    glass.addRoundedRectangle(r, 5.f);
    g.reduceClipRegion(glass);
    g.setGradientFill(juce::ColourGradient(alpha8(juce::Colours::white, 26), r.getX(), r.getY(),
                                           juce::Colours::transparentWhite, r.getX() + 0.32f * r.getWidth(),
                                           r.getY() + 0.7f * r.getHeight(), false));
    g.fillRect(r);
}

void drawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float intensity)
{
    if (g.isClipEmpty() || path.isEmpty())
        return;
    const float a = 0.1f * intensity;
    struct Stroke
    {
        float extraWidth;
        float alphaShare; // of a; negative: the colour's own alpha
    };
    // Widest and faintest first, the sharp line last.
    const Stroke strokes[] = { { 12.f, 0.25f }, { 9.f, 0.5f }, { 6.f, 0.75f }, { 3.f, 1.f }, { 0.f, -1.f } };
    for (const auto& s : strokes)
    {
        g.setColour(s.alphaShare < 0.f ? colour : colour.withAlpha(alphaByte(s.alphaShare * a)));
        g.strokePath(path, juce::PathStrokeType(width + s.extraWidth, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void fillButtonFace(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, bool pressed)
{
    g.setColour(juce::Colours::black); // the drop shadow
    g.fillRoundedRectangle(r.translated(0.f, pressed ? 1.f : 2.5f), cornerSize);

    const auto face = pressed ? r.translated(0.f, 1.f) : r;
    // The gradient follows the resting face, so a pressed face shows a slightly darker top.
    g.setGradientFill(verticalGradient(col::btnTop, r.getY(), col::btnBot, r.getBottom()));
    g.fillRoundedRectangle(face, cornerSize);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(face, cornerSize, 1.f);

    g.setColour(alpha8(juce::Colours::white, 31));
    g.drawHorizontalLine(static_cast<int>(r.getY()) + (pressed ? 1 : 0) + 1, r.getX() + cornerSize,
                         r.getRight() - cornerSize);
}

void plate(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    g.setColour(alpha8(juce::Colours::white, 10));
    g.drawRoundedRectangle(r.translated(0.f, 1.f), cornerSize, 1.f);
    {
        const juce::Graphics::ScopedSaveState saved(g);
        juce::Path outline;
        outline.addRoundedRectangle(r, cornerSize);
        g.reduceClipRegion(outline);

        Tex::tile(g, Tex::get().metalDark, r, textureTile);
        g.setGradientFill(verticalGradient(alpha8(juce::Colours::white, 13), r.getY(), alpha8(juce::Colours::black, 46),
                                   r.getBottom()));
        g.fillRect(r);
        g.setColour(alpha8(juce::Colours::white, 15));
        g.fillRect(r.withHeight(1.f));
        g.setGradientFill(verticalGradient(juce::Colours::transparentBlack, r.getBottom() - 6.f,
                                   alpha8(juce::Colours::black, 115), r.getBottom()));
        g.fillRect(r.withTrimmedTop(r.getHeight() - 6.f));
    }
    g.setColour(col::border);
    g.drawRoundedRectangle(r, cornerSize, 1.f);
}

void moduleHeader(juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour led)
{
    const float x = r.getX(), y = r.getY();
    // Three glow discs around the LED; their alphas add up towards the centre.
    g.setColour(alpha8(led, 38));
    g.fillEllipse(x + 9.5f, y + 11.5f, 18.f, 18.f);
    g.fillEllipse(x + 11.f, y + 13.f, 15.f, 15.f);
    g.fillEllipse(x + 12.5f, y + 14.5f, 12.f, 12.f);
    g.setColour(led);
    g.fillEllipse(x + 14.f, y + 16.f, 9.f, 9.f);
    g.setColour(alpha8(juce::Colours::black, 89));
    g.drawEllipse(x + 14.f, y + 16.f, 9.f, 9.f, 0.6f);

    g.setColour(col::label);
    g.setFont(Fonts::bold(18.f, 0.16f));
    g.drawText(title, juce::Rectangle<float>(x + 31.f, y + 10.f, 300.f, 21.f), juce::Justification::centredLeft,
               true);
}

std::optional<juce::AffineTransform> deviceGridTransform(juce::Graphics& g)
{
    // The renderer keeps its transform in a protected state stack; a pointer to that member,
    // taken through a class derived only for the purpose, reads it.
    struct Peek : juce::LowLevelGraphicsSoftwareRenderer
    {
        static juce::AffineTransform of(juce::LowLevelGraphicsSoftwareRenderer& context)
        {
            return (context.*(&Peek::stack))->transform.getTransform();
        }
    };
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
        return std::nullopt;
    const auto t = Peek::of(*software);
    if (t.mat01 != 0.f || t.mat10 != 0.f || t.mat00 <= 0.f || t.mat00 != t.mat11)
        return std::nullopt;
    return t;
}

void copyOntoDeviceGrid(juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& toDevice,
                        juce::Point<float> whole)
{
    // The renderer copies without resampling when the whole transform is a translation within an
    // eighth of a pixel past a whole one; a 64th is added so that float rounding never falls
    // just short of it.
    constexpr float bias = 1.f / 64.f;
    g.setOpacity(1.f);
    g.drawImageTransformed(image, juce::AffineTransform::translation(whole + juce::Point<float>(bias, bias))
                                      .followedBy(toDevice.inverted()));
}

void DeviceLayer::draw(juce::Graphics& g, juce::Rectangle<float> area,
                       const std::function<void(juce::Graphics&)>& paint)
{
    const auto toDevice = deviceGridTransform(g);
    if (!toDevice.has_value())
    {
        paint(g);
        return;
    }
    // The picture starts on an even device pixel: the renderer rounds a glyph's row to the nearest
    // even one at halves, so an odd shift would move some texts by a row.
    const auto container = area.transformedBy(*toDevice).getSmallestIntegerContainer();
    const auto even = [](int v) { return v - (v & 1); };
    const auto pixels = container.withLeft(even(container.getX())).withTop(even(container.getY()));
    const auto whole = pixels.getPosition().toFloat();
    const auto local = toDevice->translated(-whole);
    // The transform moves by whole pixels from paint to paint (the area being repainted); float
    // rounding may leave a trace of that far below what the resampler resolves (1/256 pixel).
    constexpr float sameOffset = 1e-3f;
    const auto madeFor = [&](const Picture& p) {
        return local.mat00 == p.madeFor.mat00 && std::abs(local.getTranslationX() - p.madeFor.getTranslationX()) < sameOffset
               && std::abs(local.getTranslationY() - p.madeFor.getTranslationY()) < sameOffset
               && p.size == pixels.withZeroOrigin();
    };
    auto picture = std::find_if(pictures.begin(), pictures.end(), madeFor);
    if (picture == pictures.end())
    {
        if (pictures.size() == maxPictures)
            pictures.erase(pictures.begin());
        pictures.push_back(make(pixels.withZeroOrigin(), local, paint));
        picture = std::prev(pictures.end());
    }
    for (const auto& piece : picture->pieces)
        copyOntoDeviceGrid(g, piece.pixels, *toDevice, whole + piece.at.toFloat());
}

DeviceLayer::Picture DeviceLayer::make(juce::Rectangle<int> size, const juce::AffineTransform& local,
                                       const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(size.getWidth(), 1), juce::jmax(size.getHeight(), 1), true);
    {
        juce::Graphics layer(image);
        layer.addTransform(local);
        paint(layer);
    }
    Picture picture { local, size, {} };
    for (const auto& part : visibleParts(image))
    {
        auto pixels = image.getClippedImage(part.area);
        picture.pieces.push_back(
            { part.area.getPosition(), part.opaque ? pixels.convertedToFormat(juce::Image::RGB) : pixels });
    }
    return picture;
}

std::vector<DeviceLayer::Part> DeviceLayer::visibleParts(const juce::Image& picture)
{
    // Small enough to follow a wave's glow or a glare's edge, large enough that each copy's own
    // cost stays small against its pixels'.
    constexpr int bandRows = 24, cellColumns = 48;
    // Two side by side parts are joined while their joint bounds hold at most a quarter more
    // pixels than they do.
    constexpr int joinSlack = 4;
    const auto size = [](juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };

    jassert(picture.getFormat() == juce::Image::ARGB);
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    const auto alphaAt = [&pixels](int x, int y) {
        return reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y))[x].getAlpha();
    };

    std::vector<Part> found;
    for (int top = 0; top < picture.getHeight(); top += bandRows)
    {
        const int bottom = juce::jmin(top + bandRows, picture.getHeight());
        std::optional<Part> open;
        for (int left = 0; left < picture.getWidth(); left += cellColumns)
        {
            const int right = juce::jmin(left + cellColumns, picture.getWidth());
            int x0 = right, x1 = left, y0 = bottom, y1 = top;
            bool opaque = true;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                {
                    const auto alpha = alphaAt(x, y);
                    opaque = opaque && alpha == 255;
                    if (alpha != 0)
                    {
                        x0 = juce::jmin(x0, x);
                        x1 = juce::jmax(x1, x + 1);
                        y0 = juce::jmin(y0, y);
                        y1 = juce::jmax(y1, y + 1);
                    }
                }
            if (x0 >= x1)
                continue;
            const Part cell { { x0, y0, x1 - x0, y1 - y0 }, opaque };
            if (!open.has_value())
            {
                open = cell;
                continue;
            }
            const auto joined = open->area.getUnion(cell.area);
            if (open->opaque == cell.opaque
                && joinSlack * size(joined) <= (joinSlack + 1) * (size(open->area) + size(cell.area)))
                open->area = joined;
            else
            {
                found.push_back(*open);
                open = cell;
            }
        }
        if (open.has_value())
            found.push_back(*open);
    }
    return found;
}

} // namespace orx
