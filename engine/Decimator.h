#pragma once

#include <array>
#include <cstddef>

namespace kyv
{

// The factor-2 decimator between the voice loop and the output: a 127-tap windowed-sinc low-pass
// at the oversampled rate (cut-off 0.43 of the output rate, Blackman window, unity gain at DC),
// evaluated only at every second oversampled sample. Its delay is 63 oversampled samples.
class Decimator
{
public:
    static constexpr std::size_t tapCount = 127;
    static constexpr std::size_t maxOutputs = 16;

    Decimator() noexcept;

    // Takes 2 * outputs oversampled samples (at most 32) of one channel and writes `outputs`
    // output samples: output j is the sum over t = 0..126, in that order, of tap t times the mix
    // sample 126 - t places before mix sample 2j + 1 (oldest first; tap 126 takes 2j + 1 itself).
    void process(const float* mix, std::size_t outputs, float* out) noexcept;

    const std::array<float, tapCount>& taps() const noexcept { return tapValues; }

    // True while the whole history is zero: a call with only zeros then writes +0 and changes
    // nothing, so it may be left out.
    bool silent() const noexcept { return zeroRun == evenHistory + oddHistory; }

private:
    // The last 125 mix samples of earlier calls, then the current call's, oldest first, split
    // into even and odd positions so that consecutive outputs read consecutive values.
    static constexpr std::size_t evenHistory = 63;
    static constexpr std::size_t oddHistory = 62;

    std::array<float, tapCount> tapValues;
    std::array<float, 80> even {};
    std::array<float, 80> odd {};
    // Consecutive zero mix samples (of either sign) up to the latest one, counted up to the
    // history's length. While the whole history and a call's samples are zero, every product is
    // a zero and the sums, which start at +0, stay +0: the call's outputs are +0 without summing.
    std::size_t zeroRun = evenHistory + oddHistory;
};

} // namespace kyv
