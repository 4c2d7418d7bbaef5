#pragma once

#include <malloc.h>
#include <unistd.h>

#include <fstream>

// What the process holds, for the editor's memory benchmarks.
namespace editor_bench
{

// In use on the heap, large blocks (which malloc maps on their own) included.
inline double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Resident (touched) memory, from the kernel's count.
inline double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

} // namespace editor_bench
