#include "BinaryData.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// The image cache runs a timer, so the tests need JUCE's message loop set up.
class ResourcesTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Whether the face has a glyph of its own for c. A face lacking a character gives its "missing"
// glyph (JUCE 7 looks no further for a face made from font data), the same as for a code point
// that Unicode leaves unassigned.
bool hasOwnGlyph(juce::Typeface& face, juce::juce_wchar c)
{
    constexpr juce::juce_wchar unassigned = 0x0378;
    juce::Path glyph, missing;
    face.getOutlineForGlyph(static_cast<int>(c), glyph);
    face.getOutlineForGlyph(static_cast<int>(unassigned), missing);
    return !glyph.isEmpty() && glyph != missing;
}

// The characters the panel writes with its fonts beyond plain ASCII: the subtitle's dot, the
// page arrows and the Portuguese letters of sound names.
constexpr std::u32string_view panelCharacters = U"·‹›ÁÂÃÀÇÉÊÍÓÔÕÚáâãàçéêíóôõú";

TEST_F(ResourcesTest, TypefacesLoadWithTheirFamilyAndStyle)
{
    struct Case
    {
        const char* data;
        int size;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        {BinaryData::MichromaRegular_ttf, BinaryData::MichromaRegular_ttfSize, "Michroma", "Regular"},
        {BinaryData::BarlowSemiCondensedSemiBold_ttf, BinaryData::BarlowSemiCondensedSemiBold_ttfSize,
         "Barlow Semi Condensed", "SemiBold"},
        {BinaryData::BarlowSemiCondensedBold_ttf, BinaryData::BarlowSemiCondensedBold_ttfSize,
         "Barlow Semi Condensed", "Bold"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.family) + " " + c.style);
        const auto face = juce::Typeface::createSystemTypefaceFor(c.data, static_cast<size_t>(c.size));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getName(), c.family);
        EXPECT_EQ(face->getStyle(), c.style);
        for (const char32_t ch : panelCharacters)
            EXPECT_TRUE(hasOwnGlyph(*face, static_cast<juce::juce_wchar>(ch))) << "U+" << std::hex << int(ch);
    }
}

// The modulation tags begin with a mark none of the embedded faces has; the system's DejaVu Sans
// (installed by scripts/setup) supplies it.
TEST_F(ResourcesTest, DejaVuSansSuppliesTheTagMark)
{
    const auto face = juce::Font("DejaVu Sans", 13.f, juce::Font::plain).getTypefacePtr();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getName(), "DejaVu Sans");
    EXPECT_TRUE(hasOwnGlyph(*face, 0x25C9));
}

TEST_F(ResourcesTest, TexturesDecodeAtTheirSizes)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        int width;
        int height;
    };
    const Case cases[] = {
        {"wood", BinaryData::wood_jpg, BinaryData::wood_jpgSize, 104, 2180},
        {"wood_r", BinaryData::wood_r_jpg, BinaryData::wood_r_jpgSize, 104, 2180},
        {"metal", BinaryData::metal_jpg, BinaryData::metal_jpgSize, 640, 640},
        {"metal_dark", BinaryData::metal_dark_jpg, BinaryData::metal_dark_jpgSize, 640, 640},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::MemoryInputStream stream(c.data, static_cast<size_t>(c.size), false);
        const auto* format = juce::ImageFileFormat::findImageFormatForStream(stream);
        ASSERT_NE(format, nullptr);
        EXPECT_NE(dynamic_cast<const juce::JPEGImageFormat*>(format), nullptr);

        const auto image = juce::ImageCache::getFromMemory(c.data, c.size);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
    }
}

// Sum of the channel differences between two pixels.
int difference(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
         + std::abs(a.getBlue() - b.getBlue());
}

// Mean difference between pixel line `from` and pixel line `to`: columns when `across` is false
// (compared row by row), rows when it is true (compared column by column).
double lineDifference(const juce::Image::BitmapData& pixels, bool across, int from, int to)
{
    const int length = across ? pixels.width : pixels.height;
    long total = 0;
    for (int i = 0; i < length; ++i)
        total += across ? difference(pixels.getPixelColour(i, from), pixels.getPixelColour(i, to))
                        : difference(pixels.getPixelColour(from, i), pixels.getPixelColour(to, i));
    return static_cast<double>(total) / length;
}

// A square tiles seamlessly when its last column runs on into its first, and its last row into
// its first, as smoothly as neighbouring pixels inside it. JPEG codes 8 x 8 blocks, and pixels on
// either side of a block edge differ more than pixels inside a block; the seams lie on block
// edges (640 is a multiple of 8), so each seam is compared with the mean over the inner block
// edges along the same axis. A seam is 640 pixel pairs: for a seamless tile its mean is one more
// sample of that mean and lands within a few tens of percent of it, while a tile that does not
// wrap jumps by the full spread of its streaks, several times more. Hence the bound of 1.5.
TEST_F(ResourcesTest, MetalTexturesTileSeamlessly)
{
    constexpr double seamBound = 1.5;
    constexpr int block = 8;
    struct Case
    {
        const char* name;
        const char* data;
        int size;
    };
    const Case cases[] = {
        {"metal", BinaryData::metal_jpg, BinaryData::metal_jpgSize},
        {"metal_dark", BinaryData::metal_dark_jpg, BinaryData::metal_dark_jpgSize},
    };
    for (const auto& c : cases)
    {
        const auto image = juce::ImageCache::getFromMemory(c.data, c.size);
        ASSERT_TRUE(image.isValid()) << c.name;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (const bool across : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (across ? ": last row into first" : ": last column into first"));
            const int n = across ? pixels.height : pixels.width;
            ASSERT_EQ(n % block, 0);
            double blockEdges = 0.0;
            for (int edge = block; edge < n; edge += block)
                blockEdges += lineDifference(pixels, across, edge - 1, edge);
            blockEdges /= n / block - 1;

            const double seam = lineDifference(pixels, across, n - 1, 0);
            EXPECT_LE(seam, seamBound * blockEdges);
        }
    }
}

TEST_F(ResourcesTest, PngWrittenByJuceReadsBack)
{
    // Opaque colours and fully transparent pixels: both survive JUCE's premultiplied ARGB exactly.
    juce::Image original(juce::Image::ARGB, 37, 23, true);
    for (int y = 0; y < original.getHeight(); ++y)
        for (int x = 0; x < original.getWidth(); ++x)
            if ((x + y) % 5 != 0)
                original.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 7), static_cast<juce::uint8>(y * 11),
                                                       static_cast<juce::uint8>(x * y)));

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(original, out));

    const auto read = juce::ImageFileFormat::loadFrom(out.getData(), out.getDataSize());
    ASSERT_TRUE(read.isValid());
    ASSERT_EQ(read.getWidth(), original.getWidth());
    ASSERT_EQ(read.getHeight(), original.getHeight());
    for (int y = 0; y < original.getHeight(); ++y)
        for (int x = 0; x < original.getWidth(); ++x)
            ASSERT_EQ(read.getPixelAt(x, y).getARGB(), original.getPixelAt(x, y).getARGB()) << x << ", " << y;
}
} // namespace
