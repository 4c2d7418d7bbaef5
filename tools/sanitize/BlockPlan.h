#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace sanitizehost
{

// The sizes of the blocks a host hands the plug-in, none over the prepared maximum:
//   fixed:N  every block N samples
//   odd      a cycle of odd and awkward sizes (1, 3, 7, 31, 127, 441, 1021, 2047, 4095, ...)
//   random   each block a size drawn from 1 .. maximum, a quarter of them 1 .. 16 and a tenth
//            exactly the maximum
class BlockPlan
{
public:
    // False when text names no plan, or a fixed size outside 1 .. maximum.
    bool parse(const std::string& text, int maximum, uint32_t seed);

    int next();
    int maximum() const { return max; }
    const std::string& name() const { return text; }

private:
    enum class Kind { fixed, odd, random };
    Kind kind = Kind::fixed;
    int size = 512;
    int max = 512;
    size_t cyclePos = 0;
    std::mt19937 draw;
    std::string text;
};

} // namespace sanitizehost
