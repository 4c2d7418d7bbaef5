/*
 * Builds fonts of a requested height and letter spacing from three embedded typefaces, which get()
 * loads together into one shared holder and reuses until it is emptied.
 */
#include "editor/Fonts.h"

#include "BinaryData.h"

namespace orx
{
namespace
{
// The kerning is a share of the height: 0.16 at height 18 widens each letter's advance by 2.88.
juce::Font fontOn(const juce::Typeface::Ptr& face, float height, float kerning)
{
    return juce::Font(face).withHeight(height).withExtraKerningFactor(kerning);
}
} // namespace

// Hands out the holder itself, so a caller can reset it; that invalidates references from get(),
// and the next get() loads the faces again.
std::unique_ptr<Fonts>& Fonts::instance()
{
    static std::unique_ptr<Fonts> holder;
    return holder;
}

Fonts& Fonts::get()
{
    auto& holder = instance();
    if (holder == nullptr)
    {
        auto fonts = std::make_unique<Fonts>();
        fonts->logoFace = juce::Typeface::createSystemTypefaceFor(BinaryData::MichromaRegular_ttf,
                                                                  BinaryData::MichromaRegular_ttfSize);
        fonts->semiFace = juce::Typeface::createSystemTypefaceFor(BinaryData::BarlowSemiCondensedSemiBold_ttf,
                                                                  BinaryData::BarlowSemiCondensedSemiBold_ttfSize);
        fonts->boldFace = juce::Typeface::createSystemTypefaceFor(BinaryData::BarlowSemiCondensedBold_ttf,
                                                                  BinaryData::BarlowSemiCondensedBold_ttfSize);
        // Stored only after the three faces are assigned, so a non-null holder is a filled one.
        holder = std::move(fonts);
    }
    return *holder;
}

juce::Font Fonts::logo(float height) { return fontOn(get().logoFace, height, 0.f); }
juce::Font Fonts::semi(float height, float kerning) { return fontOn(get().semiFace, height, kerning); }
juce::Font Fonts::bold(float height, float kerning) { return fontOn(get().boldFace, height, kerning); }

// Looked up by name among the system's fonts, so it neither needs nor fills the holder.
juce::Font Fonts::symbol(float height) { return juce::Font("DejaVu Sans", height, juce::Font::plain); }

} // namespace orx
