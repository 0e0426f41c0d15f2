#pragma once

#include <cstdint>

namespace tarvik {

// A stretch of the reader's byte stream without a gap. Every time the reader throws input away
// (a connect or reopen, and a one-shot read or a test that found bytes waiting), the bytes read
// from then on begin a new segment: an unfinished line of an earlier one is never continued by
// them. When what was thrown away ended inside a line, the new segment begins with the rest of
// that line.
//
// Handed on with a read's bytes, it also carries the read's place in the stream: the reads
// whose bytes go to the line assembly (the reading thread's rounds and one-shot reads) are
// numbered 1, 2, ... in the order they were made, whichever thread made them, so the bytes can
// be assembled in that order even when the threads hand them on in another.
struct InputSegment {
    std::uint64_t number = 0;
    bool begins_mid_line = false;
    // The read's number; 0 for bytes of no numbered read.
    std::uint64_t read = 0;

    friend bool operator==(const InputSegment&, const InputSegment&) = default;
};

} // namespace tarvik
