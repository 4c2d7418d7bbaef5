#pragma once

#include <xmmintrin.h>

namespace testing_support
{

// Flush-to-zero and denormals-are-zero for the scope's lifetime, as the audio callback sets them.
class FlushDenormals
{
public:
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned int saved;
};

} // namespace testing_support
