#pragma once

namespace kyv
{

// Single-precision pi and 2 pi, as every phase and coefficient formula of the engine uses them.
inline constexpr float pi = 3.14159274f;
inline constexpr float twoPi = 6.28318548f;

} // namespace kyv
