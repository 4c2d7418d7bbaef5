#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace kyv
{

// Allocates zeroed memory from the system (calloc) and leaves new elements as they are found
// instead of writing zeros over them. A long ring then starts out all zero without touching its
// memory: the system hands out such pages only when they are first written, so a ring that a
// sound never writes, like the delay while its mix is 0, costs address space but no memory.
template <typename T>
struct ZeroedAllocator
{
    using value_type = T;

    ZeroedAllocator() noexcept = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (void* memory = std::calloc(n, sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }

    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    // A new element without a value is left as allocated: zero.
    template <typename U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }

    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The samples of an effect's ring, all zero when made.
using RingStorage = std::vector<float, ZeroedAllocator<float>>;

} // namespace kyv
