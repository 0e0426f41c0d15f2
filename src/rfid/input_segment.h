#pragma once

#include <cstdint>

namespace tarvik {

// A stretch of the reader's byte stream without a gap. Every time the reader throws input away
// (a connect or reopen, and a one-shot read or a test that found bytes waiting), the bytes read
// from then on begin a new segment: an unfinished line of an earlier one is never continued by
// them. When what was thrown away ended inside a line, the new segment begins with the rest of
// that line.
struct InputSegment {
    std::uint64_t number = 0;
    bool begins_mid_line = false;

    friend bool operator==(const InputSegment&, const InputSegment&) = default;
};

} // namespace tarvik
