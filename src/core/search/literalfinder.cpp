#include "literalfinder.h"

#include <cstring>
#include <string>

#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
#include <emmintrin.h>
#endif

const char* findLiteral(const char* begin, const char* end, std::string_view needle) noexcept
{
    const std::size_t length = needle.size();
    if (length == 0 || std::size_t(end - begin) < length)
        return nullptr;
    if (length == 1)
        return static_cast<const char*>(std::memchr(begin, needle[0], std::size_t(end - begin)));
    const char* at = begin;
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    // Each round looks at the 16 places from `at`; the last byte of the needle at the last of
    // them lies at at + 15 + length - 1.
    while (std::size_t(end - at) >= length + 15) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (mask != 0) {
            const char* candidate = at + __builtin_ctz(mask);
            if (std::memcmp(candidate + 1, needle.data() + 1, length - 2) == 0)
                return candidate;
            mask &= mask - 1;
        }
        at += 16;
    }
#endif
    return static_cast<const char*>(memmem(at, std::size_t(end - at), needle.data(), length));
}

namespace {

char lowered(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameFolded(const char* at, std::string_view needle) noexcept
{
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (lowered(at[i]) != needle[i])
            return false;
    }
    return true;
}

} // namespace

const char* findFoldedLiteral(const char* begin, const char* end, std::string_view needle) noexcept
{
    const std::size_t length = needle.size();
    if (length == 0 || std::size_t(end - begin) < length)
        return nullptr;
    const char* at = begin;
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
    // Setting bit 0x20 lowers an ASCII letter: the first and last byte are compared so when they
    // are letters, as they are otherwise.
    const auto caseBit = [](char c) { return char(c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    const __m128i firstBit = _mm_set1_epi8(caseBit(needle[0]));
    const __m128i lastBit = _mm_set1_epi8(caseBit(needle[length - 1]));
    while (std::size_t(end - at) >= length + 15) {
        const __m128i starts = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), firstBit);
        const __m128i ends = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1)), lastBit);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (mask != 0) {
            const char* candidate = at + __builtin_ctz(mask);
            if (sameFolded(candidate, needle))
                return candidate;
            mask &= mask - 1;
        }
        at += 16;
    }
#endif
    for (; std::size_t(end - at) >= length; ++at) {
        if (sameFolded(at, needle))
            return at;
    }
    return nullptr;
}
