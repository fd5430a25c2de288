#include "core/linebreaks.h"

#include "core/hugepages.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
#include <emmintrin.h>
#endif

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr std::size_t blockSize = 64;

// Bit i tells whether byte i of the 64 at `block` is CR, or LF. memchr finds one byte only, and
// calling it twice per line costs more than the copy; this takes both in one pass.
struct BreakMasks {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
};

BreakMasks breakMasks(const char* block)
{
    BreakMasks masks;
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
    const __m128i cr = _mm_set1_epi8(CR);
    const __m128i lf = _mm_set1_epi8(LF);
    for (std::size_t i = 0; i < blockSize; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        masks.cr |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))) << i;
        masks.lf |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << i;
    }
#else
    for (std::size_t i = 0; i < blockSize; ++i) {
        masks.cr |= std::uint64_t(block[i] == CR) << i;
        masks.lf |= std::uint64_t(block[i] == LF) << i;
    }
#endif
    return masks;
}

// Walks the text 64 bytes at a time and marks the lone breaks in each block: an LF that does
// not follow a CR, a CR that no LF follows. Only they change; every other byte, CR LF pairs
// included, is copied as it is. The last, shorter block is looked at through a padded copy, so
// no byte past the text's length is ever read.
class LoneBreakScanner {
public:
    explicit LoneBreakScanner(std::string_view text, bool afterCr = false) : m_text(text), m_crBefore(afterCr) {}

    bool atEnd() const noexcept { return m_offset >= m_text.size(); }
    std::size_t offset() const noexcept { return m_offset; }

    // The lone breaks of the block at offset(), then moves on to the next block.
    std::uint64_t next() { return nextMasks().lone; }

    struct Masks {
        std::uint64_t lone = 0;
        std::uint64_t lf = 0;
    };

    // The lone breaks and the LF bytes of the block at offset(), then moves on.
    Masks nextMasks()
    {
        const std::size_t left = m_text.size() - m_offset;
        const char* block = m_text.data() + m_offset;
        char padded[blockSize] = {};
        if (left < blockSize)
            block = static_cast<const char*>(std::memcpy(padded, block, left));
        const BreakMasks masks = breakMasks(block);
        const bool lfFollows = left > blockSize && block[blockSize] == LF;
        const std::uint64_t loneLf = masks.lf & ~(masks.cr << 1 | m_crBefore);
        const std::uint64_t loneCr = masks.cr & ~(masks.lf >> 1 | std::uint64_t(lfFollows) << 63);
        m_crBefore = masks.cr >> 63;
        m_offset += blockSize;
        return {loneLf | loneCr, masks.lf};
    }

private:
    std::string_view m_text;
    std::size_t m_offset = 0;
    std::uint64_t m_crBefore = 0;   // 1 when the byte before the block is CR
};

std::size_t countLoneBreaks(std::string_view text)
{
    std::size_t lone = 0;
    for (LoneBreakScanner scanner(text); !scanner.atEnd();)
        lone += std::size_t(std::popcount(scanner.next()));
    return lone;
}

} // namespace

std::string normaliseLineBreaks(std::string_view text)
{
    std::string result;
    const std::size_t size = text.size() + countLoneBreaks(text);
    result.reserve(size);
    adviseHugePages(result.data(), result.capacity());
    result.resize(size);

    // A lone LF gets a CR before it, a lone CR an LF after it; the runs between are copied whole.
    char* out = result.data();
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t end) {
        std::memcpy(out, text.data() + copied, end - copied);
        out += end - copied;
        copied = end;
    };
    for (LoneBreakScanner scanner(text); !scanner.atEnd();) {
        const std::size_t blockStart = scanner.offset();
        for (std::uint64_t lone = scanner.next(); lone != 0; lone &= lone - 1) {
            const std::size_t at = blockStart + std::size_t(std::countr_zero(lone));
            const bool cr = text[at] == CR;
            copyUpTo(cr ? at + 1 : at);
            *out++ = cr ? LF : CR;
        }
    }
    if (copied < text.size())
        copyUpTo(text.size());
    return result;
}

void findLineBreaks(std::string_view text, std::uint64_t base, std::vector<std::uint64_t>& lineFeeds,
                    std::vector<std::size_t>& lone, bool afterCr)
{
    for (LoneBreakScanner scanner(text, afterCr); !scanner.atEnd();) {
        const std::size_t blockStart = scanner.offset();
        const auto masks = scanner.nextMasks();
        for (std::uint64_t lf = masks.lf; lf != 0; lf &= lf - 1)
            lineFeeds.push_back(base + blockStart + std::size_t(std::countr_zero(lf)));
        for (std::uint64_t bits = masks.lone; bits != 0; bits &= bits - 1)
            lone.push_back(blockStart + std::size_t(std::countr_zero(bits)));
    }
}

std::string normaliseLineBreaksReference(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == CR) {
            result += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == LF)
                ++i;
        } else if (byte == LF) {
            result += "\r\n";
        } else {
            result += byte;
        }
    }
    return result;
}
