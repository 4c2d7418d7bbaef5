#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace orx
{

// Rendered knob bodies (shadow, knurled rim, cap) keyed by the knob size in whole units, shared by
// every knob of every editor.
std::map<int, juce::Image>& knobBodyCache();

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
