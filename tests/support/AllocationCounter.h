#pragma once

#include <cstddef>

namespace testing_support
{

// Counts heap allocations (malloc, calloc, realloc and the aligned forms, which operator new
// and the toolkit's buffers use) on the thread that armed it, while armed. Used to prove that a
// code path allocates nothing in steady play.
class AllocationCounter
{
public:
    AllocationCounter();   // arms counting on this thread
    ~AllocationCounter();  // disarms
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
};

} // namespace testing_support
