#pragma once

#include <algorithm>
#include <array>

namespace kyv
{

// Length in beats of each tempo-sync choice ("FREE", "1/32" .. "4 BARS"). Index 0 means free
// running and is never used as a length. An index outside 0..14 reads the nearest end.
inline float syncBeats(int index) noexcept
{
    static constexpr std::array<float, 15> b {
        0.f, 0.125f, 1.f / 6.f, 0.25f, 0.375f, 1.f / 3.f, 0.5f, 0.75f,
        2.f / 3.f, 1.f, 1.5f, 2.f, 4.f, 8.f, 16.f,
    };
    return b[static_cast<std::size_t>(std::clamp(index, 0, 14))];
}

} // namespace kyv
