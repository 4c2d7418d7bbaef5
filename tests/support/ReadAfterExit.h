#pragma once

#include <cstdlib>
#include <cstring>

namespace testing_support
{

// Reads a value, then ends the process with exit(0) and reads it again from an exit handler that
// runs after every handler the first read registered (the destructors of the statics it built),
// as a render on a host's audio thread does when the host exits while audio still plays. Before
// the second read the handler fills freshly allocated memory with 0xff bytes, so that memory the
// destructors gave back and the allocator hands out again no longer holds what it held. The
// process leaves with 0 when both reads agree and with 1 when they differ; it dies on a signal
// when the second read touches memory that was unmapped or follows a pointer that was overwritten.
//
// Call it in a fresh process (a death test in the "threadsafe" style): a static built before the
// call is destroyed after the handler, so its fate would not show.
[[noreturn]] inline void exitAndReadAgain(float (*read)())
{
    static float (*reader)() = nullptr;
    static float first = 0.f;
    reader = read;
    std::atexit([] {
        // 8 MB in blocks of 256 bytes: the allocator serves them from freed memory first.
        constexpr size_t blockSize = 256;
        static void* blocks[32768];
        for (void*& block : blocks)
            if ((block = std::malloc(blockSize)) != nullptr)
                std::memset(block, 0xff, blockSize);
        const bool same = reader() == first;
        for (void* block : blocks)
            std::free(block);
        if (!same)
            std::_Exit(1);
    });
    first = read();
    std::exit(0);
}

} // namespace testing_support
