#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <tuple>

namespace orx
{

// Rendered knob bodies (shadow, knurled rim, cap) keyed by the knob size in whole units, shared by
// every knob of every editor.
std::map<int, juce::Image>& knobBodyCache();

// Those bodies resampled once to a device's pixels, ready to be copied pixel for pixel: keyed by
// the knob's size (a fractional size shares its whole size's body but not its area), the device
// pixels per unit and where the body's corner falls within a device pixel (x, y). Shared like the
// bodies and released with them.
using DeviceBodyKey = std::tuple<float, float, float, float>;
std::map<DeviceBodyKey, juce::Image>& knobDeviceBodyCache();

// Counts the live editors. When the last one goes, the knob bodies, the textures and the fonts
// are released, in that order; the next editor makes them again on first use.
class KnobBodyCacheUser
{
public:
    KnobBodyCacheUser();
    ~KnobBodyCacheUser();
    KnobBodyCacheUser(const KnobBodyCacheUser&) = delete;
    KnobBodyCacheUser& operator=(const KnobBodyCacheUser&) = delete;

    static int& count();
};

} // namespace orx
