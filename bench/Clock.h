// The clock every program of the benchmark reads: the monotonic clock, in nanoseconds, the same
// across processes.
#pragma once

#include <ctime>

inline long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

inline constexpr long long kSecond = 1'000'000'000LL;
