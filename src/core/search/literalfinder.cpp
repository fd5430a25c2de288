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

ByteFolding ByteFolding::ascii() noexcept
{
    ByteFolding folding{};
    for (int byte = 0; byte < 256; ++byte)
        folding.fold[byte] = byte >= 'A' && byte <= 'Z' ? (unsigned char)(byte - 'A' + 'a') : (unsigned char)byte;
    return folding;
}

std::string ByteFolding::alike(unsigned char byte) const
{
    std::string bytes(1, char(byte));
    for (int other = 0; other < 256; ++other) {
        if (other != byte && fold[other] == fold[byte])
            bytes += char(other);
    }
    return bytes;
}

namespace {

constexpr std::size_t probedAlike = 4;

// The bytes `byte` may stand as, repeated to fill four places; empty when there are more.
std::string probeFor(const ByteFolding& folding, unsigned char byte)
{
    std::string alike = folding.alike(byte);
    if (alike.size() > probedAlike)
        return {};
    while (alike.size() < probedAlike)
        alike += alike[0];
    return alike;
}

bool sameFolded(const char* at, const FoldedNeedle& needle) noexcept
{
    const auto& fold = needle.folding().fold;
    const std::string& folded = needle.folded();
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (fold[static_cast<unsigned char>(at[i])] != static_cast<unsigned char>(folded[i]))
            return false;
    }
    return true;
}

#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
// Tells the sixteen bytes at a place that are one of four bytes. Two bytes that differ in one
// bit alone (a letter's cases in ASCII and in most single-byte sets) are tested with one
// comparison, that bit set on both sides, as are the repeats that fill the four places.
class Probe {
public:
    explicit Probe(const std::string& alike)
    {
        const auto a = static_cast<unsigned char>(alike[0]);
        const auto b = static_cast<unsigned char>(alike[1]);
        const unsigned char bit = (unsigned char)(a ^ b);
        const bool pair = alike[2] == alike[0] && alike[3] == alike[1] && (bit & (bit - 1)) == 0;
        m_bit = _mm_set1_epi8(char(pair ? bit : 0));
        m_first = _mm_set1_epi8(char(pair ? a | bit : a));
        m_others = !pair;
        for (std::size_t i = 0; i < 3; ++i)
            m_other[i] = _mm_set1_epi8(alike[i + 1]);
    }

    __m128i test(__m128i bytes) const noexcept
    {
        __m128i found = _mm_cmpeq_epi8(_mm_or_si128(bytes, m_bit), m_first);
        if (m_others) {
            found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, m_other[0]));
            found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(bytes, m_other[1]), _mm_cmpeq_epi8(bytes, m_other[2])));
        }
        return found;
    }

private:
    __m128i m_bit;
    __m128i m_first;
    __m128i m_other[3];
    bool m_others;
};
#endif

} // namespace

FoldedNeedle::FoldedNeedle(std::string_view needle, const ByteFolding& folding) : m_folding(folding)
{
    for (const char c : needle)
        m_folded += char(folding.fold[static_cast<unsigned char>(c)]);
    if (!needle.empty()) {
        m_firstAlike = probeFor(folding, static_cast<unsigned char>(needle.front()));
        m_lastAlike = probeFor(folding, static_cast<unsigned char>(needle.back()));
    }
}

const char* findFoldedLiteral(const char* begin, const char* end, const FoldedNeedle& needle) noexcept
{
    const std::size_t length = needle.size();
    if (length == 0 || std::size_t(end - begin) < length)
        return nullptr;
    const char* at = begin;
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
    if (!needle.firstAlike().empty() && !needle.lastAlike().empty()) {
        const Probe first(needle.firstAlike());
        const Probe last(needle.lastAlike());
        while (std::size_t(end - at) >= length + 15) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(first.test(starts), last.test(ends))));
            while (mask != 0) {
                const char* candidate = at + __builtin_ctz(mask);
                if (sameFolded(candidate, needle))
                    return candidate;
                mask &= mask - 1;
            }
            at += 16;
        }
    }
#endif
    for (; std::size_t(end - at) >= length; ++at) {
        if (sameFolded(at, needle))
            return at;
    }
    return nullptr;
}
