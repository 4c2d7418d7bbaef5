#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace testing_support
{

// Floats between a and b: 0 for the same float, 1 for neighbours (across zero too).
inline int64_t floatSteps(float a, float b)
{
    auto ordered = [](float f) {
        const auto bits = static_cast<int64_t>(std::bit_cast<uint32_t>(f) & 0x7fffffffu);
        return std::signbit(f) ? -bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

} // namespace testing_support
