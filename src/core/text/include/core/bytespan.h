#pragma once

#include <cstdint>

// A run of the text's bytes, [from, to): a selection's extent, a match, a highlight.
struct ByteSpan {
    std::uint64_t from = 0;
    std::uint64_t to = 0;

    std::uint64_t size() const noexcept { return to - from; }
    bool empty() const noexcept { return from == to; }
    // Whether the byte at `offset` lies in the span.
    bool holds(std::uint64_t offset) const noexcept { return offset >= from && offset < to; }
    friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};
