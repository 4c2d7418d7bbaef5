/*
 * Copies the X root window's pixels into a JUCE image and judges, compares or saves such images.
 * Each grab opens and closes its own display connection, so nothing is shared between calls. A
 * failed grab comes back as an invalid image, which the brightness test turns into false.
 */
#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support
{

juce::Image grabScreen(juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes(display, root, &rootAttributes);
    // XGetImage raises an X error for a rectangle reaching past the root window, so the area is
    // clipped first. On a 1280-pixel-wide screen, x 1200 with width 160 yields an image 80 wide.
    area = area.getIntersection({ rootAttributes.width, rootAttributes.height });

    juce::Image image;
    if (!area.isEmpty())
        if (XImage* pixels = XGetImage(display, root, area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                                       static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap))
        {
            // Left uncleared, since the loops write every pixel.
            image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto rgb = static_cast<juce::uint32>(XGetPixel(pixels, x, y)); // a 24-bit TrueColor screen
                    out.setPixelColour(x, y, juce::Colour(0xFF000000u | (rgb & 0xFFFFFFu)));
                }
            XDestroyImage(pixels);
        }
    XCloseDisplay(display);
    return image;
}

bool showsPanelInMiddle(juce::Rectangle<int> window)
{
    const auto pixels = grabScreen(window.withSizeKeepingCentre(160, 80));
    if (!pixels.isValid())
        return false;
    int lit = 0, all = 0;
    // Every fourth pixel each way is sampled: an unclipped patch gives 40 x 20 = 800 samples, of
    // which at least 401 must be lit.
    for (int y = 0; y < pixels.getHeight(); y += 4)
        for (int x = 0; x < pixels.getWidth(); x += 4, ++all)
        {
            const auto c = pixels.getPixelAt(x, y);
            lit += juce::jmax(c.getRed(), c.getGreen(), c.getBlue()) > 24 ? 1 : 0;
        }
    return all > 0 && lit * 2 > all;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Invalid images have empty bounds, so two of them count as the same.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // Made whole in memory and put in place in one step: copies of a test program running side
    // by side write the same snapshots, and one must never see another's half-written file.
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(image, png))
        return false;
    // A failure here surfaces as false from the write below.
    file.getParentDirectory().createDirectory();
    return file.replaceWithData(png.getData(), png.getDataSize());
}

} // namespace testing_support
