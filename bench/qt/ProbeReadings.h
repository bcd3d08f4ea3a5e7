// What the start-up probe and the yardstick windows print: the monotonic clock and the peak
// resident memory, read the same way in both binaries.
#pragma once

#include <time.h>

#include <fstream>
#include <string>

namespace orvane::bench {

// The process's peak resident memory (VmHWM), which an exec starts afresh, unlike ru_maxrss.
inline long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

inline long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace orvane::bench
