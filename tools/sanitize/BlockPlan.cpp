#include "BlockPlan.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sanitizehost
{
namespace
{
// Sizes hosts produce when they split blocks at events or loop points: ones, primes, one under
// and one over powers of two.
constexpr std::array<int, 16> oddCycle { 1, 3, 7, 31, 127, 441, 1021, 2047, 4095, 17, 513, 2, 1025, 333, 4096, 5 };
} // namespace

bool BlockPlan::parse(const std::string& planText, int maximum, uint32_t seed)
{
    text = planText;
    max = maximum;
    draw.seed(seed);
    if (max < 1)
        return false;
    if (planText == "odd")
        kind = Kind::odd;
    else if (planText == "random")
        kind = Kind::random;
    else if (planText.rfind("fixed:", 0) == 0)
    {
        kind = Kind::fixed;
        size = std::atoi(planText.c_str() + 6);
        return size >= 1 && size <= max;
    }
    else
        return false;
    return true;
}

int BlockPlan::next()
{
    switch (kind)
    {
        case Kind::fixed:
            return size;
        case Kind::odd:
        {
            // Sizes over the maximum are skipped; 1 is always in the cycle.
            for (;;)
            {
                const int candidate = oddCycle[cyclePos++ % oddCycle.size()];
                if (candidate <= max)
                    return candidate;
            }
        }
        case Kind::random:
        {
            const int pick = std::uniform_int_distribution<int>(0, 19)(draw);
            if (pick < 5)
                return std::uniform_int_distribution<int>(1, std::min(16, max))(draw);
            if (pick < 7)
                return max;
            return std::uniform_int_distribution<int>(1, max)(draw);
        }
    }
    return 1;
}

} // namespace sanitizehost
