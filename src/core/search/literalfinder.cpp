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
        m_pair = alike[2] == alike[0] && alike[3] == alike[1] && (bit & (bit - 1)) == 0;
        m_bit = _mm_set1_epi8(char(m_pair ? bit : 0));
        m_first = _mm_set1_epi8(char(m_pair ? a | bit : a));
        for (std::size_t i = 0; i < 3; ++i)
            m_other[i] = _mm_set1_epi8(alike[i + 1]);
    }

    bool pair() const noexcept { return m_pair; }

    // `pair` as pair() says: the scan's loop is made for each, so that it tests no flag.
    template <bool pair>
    __m128i test(__m128i bytes) const noexcept
    {
        __m128i found = _mm_cmpeq_epi8(_mm_or_si128(bytes, m_bit), m_first);
        if constexpr (!pair) {
            found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, m_other[0]));
            found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(bytes, m_other[1]), _mm_cmpeq_epi8(bytes, m_other[2])));
        }
        return found;
    }

private:
    __m128i m_bit;
    __m128i m_first;
    __m128i m_other[3];
    bool m_pair;
};

// The places among the sixteen at `at` where the needle's first and last byte may stand.
template <bool firstPair, bool lastPair>
unsigned candidates(const char* at, std::size_t length, const Probe& first, const Probe& last) noexcept
{
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(first.test<firstPair>(starts), last.test<lastPair>(ends))));
}

const char* confirmed(const char* at, unsigned mask, const FoldedNeedle& needle) noexcept
{
    for (; mask != 0; mask &= mask - 1) {
        const char* candidate = at + __builtin_ctz(mask);
        if (sameFolded(candidate, needle))
            return candidate;
    }
    return nullptr;
}

// The first match from `at` while sixteen places fit, or nullptr with `at` where the scan
// stopped. Most blocks hold no candidate: four of them are tested at once, so that the loop
// costs little beside the comparisons and the scan runs at about the speed of memory.
template <bool firstPair, bool lastPair>
const char* scanFolded(const char*& at, const char* end, const FoldedNeedle& needle) noexcept
{
    const std::size_t length = needle.size();
    const Probe first(needle.firstAlike());
    const Probe last(needle.lastAlike());
    constexpr std::size_t block = 16;
    while (std::size_t(end - at) >= length + 4 * block - 1) {
        unsigned masks[4];
        for (std::size_t i = 0; i < 4; ++i)
            masks[i] = candidates<firstPair, lastPair>(at + i * block, length, first, last);
        if ((masks[0] | masks[1] | masks[2] | masks[3]) != 0) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (const char* found = confirmed(at + i * block, masks[i], needle))
                    return found;
            }
        }
        at += 4 * block;
    }
    while (std::size_t(end - at) >= length + block - 1) {
        if (const char* found = confirmed(at, candidates<firstPair, lastPair>(at, length, first, last), needle))
            return found;
        at += block;
    }
    return nullptr;
}

const char* scanFoldedAnyProbes(const char*& at, const char* end, const FoldedNeedle& needle) noexcept
{
    const bool firstPair = Probe(needle.firstAlike()).pair();
    const bool lastPair = Probe(needle.lastAlike()).pair();
    if (firstPair && lastPair)
        return scanFolded<true, true>(at, end, needle);
    if (firstPair)
        return scanFolded<true, false>(at, end, needle);
    if (lastPair)
        return scanFolded<false, true>(at, end, needle);
    return scanFolded<false, false>(at, end, needle);
}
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
        if (const char* found = scanFoldedAnyProbes(at, end, needle))
            return found;
    }
#endif
    for (; std::size_t(end - at) >= length; ++at) {
        if (sameFolded(at, needle))
            return at;
    }
    return nullptr;
}
