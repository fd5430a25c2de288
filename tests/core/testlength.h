#pragma once

#include <algorithm>
#include <cstddef>

// How much of a long series a test goes through in this build (random sessions, lines of a
// text, parts of one): all of it, but a tenth under ThreadSanitizer. That build runs every job
// tens of times slower, since each thread's start and each block's unmap clears its shadow, and
// it is there for races, which a few sessions on several threads meet as surely as thousands.
// A length that is what a test is about (a match longer than a stretch, a span's place) is
// never passed through this; the cuts inside CR LF, characters and matches stay as they are.
#ifndef QUILLSTONE_TEST_LENGTH_DIVISOR
#define QUILLSTONE_TEST_LENGTH_DIVISOR 1
#endif

constexpr std::size_t testLength(std::size_t length)
{
    return std::max<std::size_t>(1, length / QUILLSTONE_TEST_LENGTH_DIVISOR);
}
