#pragma once

namespace orx
{

// The last look at a channel of the block before the host gets it: every sample that is not a
// finite number becomes 0 (it would poison whatever follows in the host), and the largest
// magnitude left is returned, for the peak meter. One pass over finite audio; a second only when
// something was silenced. Never allocates.
float silenceNonFiniteAndPeak(float* samples, int n) noexcept;

} // namespace orx
