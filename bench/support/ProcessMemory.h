#pragma once

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

// What the process holds and what the calling thread has spent, for the benchmarks' memory and
// cost figures.
namespace bench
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

// CPU time the calling thread has spent, in seconds.
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace bench
