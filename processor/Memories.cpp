/*
 * Steps through numbered slots, wrapping at both ends; memories skip empty slots, factory sounds
 * do not.
 */
#include "processor/Memories.h"

namespace orx
{

int steppedMemory(const MemoryBank& memories, int current, int dir)
{
    for (int k = 1; k <= numMemories; ++k)
    {
        // Adding 32 keeps the dividend positive for either direction.
        const int candidate = (current + 2 * numMemories + dir * k) % numMemories;
        if (memories[static_cast<size_t>(candidate)].isFilled())
            return candidate;
    }
    return -1;
}

int steppedFactory(int current, int dir, int bankSize)
{
    if (bankSize <= 0)
        return -1;
    const int target = current >= 0 ? current + dir : 0;
    // From 0 with dir -1 and bankSize 10: -1 % 10 is -1, plus 10 gives 9.
    return ((target % bankSize) + bankSize) % bankSize;
}

} // namespace orx
