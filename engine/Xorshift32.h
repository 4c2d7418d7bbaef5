#pragma once

#include <cstdint>

namespace kyv
{

// The engine's one random source. Advances the state and returns it read as a signed
// 32-bit integer times 2^-31: a value in [-1, 1).
inline float xorshift32(uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<int32_t>(state)) * 4.656612873077393e-10f;
}

// The same draw mapped to [0, 1).
inline float xorshift32Unit(uint32_t& state) noexcept
{
    return xorshift32(state) * 0.5f + 0.5f;
}

} // namespace kyv
