#pragma once

#include <cstddef>

namespace testing_support
{

// Counts global operator new calls on the thread that armed it, while armed. Used to prove
// that a code path allocates nothing in steady play.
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
