// Wall time in seconds for the Windows benchmarks, from the performance counter.
#pragma once

#include <windows.h>

namespace qdr::bench {

inline double NowSeconds() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace qdr::bench
