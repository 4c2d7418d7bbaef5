#pragma once

#include <cstdint>

namespace kyv
{

// Filter type codes of a voice: three ladder voicings, then the state-variable outputs. Any code
// other than 0 to 4 plays the band-pass.
namespace ftype
{
inline constexpr int32_t ladder = 0, jupiter = 1, juno = 2, svfLowPass = 3, svfHighPass = 4, svfBandPass = 5;

// The ladder voicings; every other code runs the state-variable filter.
inline constexpr bool isLadder(int32_t type) noexcept
{
    return type >= ladder && type <= juno;
}
} // namespace ftype

} // namespace kyv
