#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

namespace
{
thread_local bool armed = false;
thread_local std::size_t allocations = 0;

void count()
{
    if (armed)
        ++allocations;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)

// Under the address sanitizer every allocation is its allocator's: it tells this hook of each,
// which it finds among the program's exported symbols.
extern "C" __attribute__((visibility("default"))) void __sanitizer_malloc_hook(const volatile void*, std::size_t)
{
    count();
}

#else

// Every heap allocation of the program passes through the C allocation functions: operator new
// and the toolkit's buffers (malloc, realloc) alike. They are replaced here by ones that count
// and hand over to the C library's own.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

extern "C" {
void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count_, std::size_t size)
{
    count();
    return __libc_calloc(count_, size);
}

void* realloc(void* p, std::size_t size)
{
    count();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    count();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

#endif

namespace testing_support
{
AllocationCounter::AllocationCounter()
{
    allocations = 0;
    armed = true;
}

AllocationCounter::~AllocationCounter() { armed = false; }

std::size_t AllocationCounter::count() const { return allocations; }
} // namespace testing_support
