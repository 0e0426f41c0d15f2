#pragma once

// The timing helpers of the benchmarks' paired rounds.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tarvik::bench {

// Wall time of one call, in milliseconds.
inline double milliseconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The middle value (the upper one of an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tarvik::bench
