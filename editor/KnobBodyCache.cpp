/*
 * Function-local statics hold both image maps and the editor count, so each is made on first call
 * and shared by all callers.
 */
#include "editor/KnobBodyCache.h"

#include "editor/Fonts.h"
#include "editor/Textures.h"

namespace orx
{

std::map<int, juce::Image>& knobBodyCache()
{
    static std::map<int, juce::Image> cache;
    return cache;
}

std::map<DeviceBodyKey, juce::Image>& knobDeviceBodyCache()
{
    static std::map<DeviceBodyKey, juce::Image> cache;
    return cache;
}

int& KnobBodyCacheUser::count()
{
    static int editors = 0;
    return editors;
}

KnobBodyCacheUser::KnobBodyCacheUser() { ++count(); }

KnobBodyCacheUser::~KnobBodyCacheUser()
{
    // With two editors, the first to close leaves 1 and returns here.
    if (--count() > 0)
        return;
    knobDeviceBodyCache().clear();
    knobBodyCache().clear();
    Tex::instance().reset();
    Fonts::instance().reset();
}

} // namespace orx
