/*
 * Finds a fixed byte string in a PieceSequence by searching each piece in place, and a small
 * copied window for matches that straddle a piece boundary. next walks the pieces from the one
 * that holds `from` and polls once for each new piece. It searches the part of the piece a match
 * starting before the limit can reach, then asks acrossEnd for a match that crosses the piece's
 * end. m_window and m_polled carry over between calls.
 */
#include "literalscanner.h"

#include "literalfinder.h"

#include <algorithm>
#include <cstring>

LiteralScanner::LiteralScanner(const PieceSequence& pieces, std::string_view needle, const FoldedNeedle* folded,
                               Poll poll)
    : m_pieces(pieces), m_needle(needle), m_folded(folded), m_poll(std::move(poll))
{
}

const char* LiteralScanner::find(const char* begin, const char* end) const noexcept
{
    return m_folded ? findFoldedLiteral(begin, end, *m_folded) : findLiteral(begin, end, m_needle);
}

std::optional<ByteSpan> LiteralScanner::next(Offset from, bool)
{
    const std::size_t length = m_needle.size();
    if (length == 0)
        return std::nullopt;
    // The loop stops at a piece that starts at or past the limit, or at once when `from` is at or
    // past the end, since indexOf then returns count().
    for (std::size_t index = m_pieces.indexOf(from); index < m_pieces.count() && m_pieces.start(index) < m_limit; ++index) {
        // Comparing with m_polled means repeated calls within one piece poll only once for it.
        if (m_poll && index != m_polled) {
            m_polled = index;
            m_poll(m_pieces.start(index));
        }
        const std::string_view piece = m_pieces.piece(index);
        const Offset start = m_pieces.start(index);
        // Only the first piece visited can start before `from`; every later piece is searched from
        // its first byte.
        const std::size_t at = std::size_t(std::max(from, start) - start);
        // A match that starts before the limit ends before limit + length.
        const std::size_t end = m_limit - start < piece.size()
            ? std::min(piece.size(), std::size_t(m_limit - start) + length - 1) : piece.size();
        // Example: a piece of 50 bytes starting at 100, limit 110 and needle length 4 give end =
        // min(50, 10 + 3) = 13, so a match at 9 (offset 109) is still found.
        if (at + length <= end) {
            if (const char* found = find(piece.data() + at, piece.data() + end)) {
                const Offset begin = start + Offset(found - piece.data());
                // The first hit in a piece is its earliest, so a hit at or past the limit means
                // none lies before it.
                return begin < m_limit ? std::optional(ByteSpan{begin, begin + length}) : std::nullopt;
            }
        }
        // Any match wholly inside the piece starts at or before its size minus length, earlier
        // than any crossing match, so this order keeps results ascending.
        if (const auto begin = acrossEnd(index, from))
            return *begin < m_limit ? std::optional(ByteSpan{*begin, *begin + length}) : std::nullopt;
    }
    return std::nullopt;
}

// A match that starts in the last length - 1 bytes of piece `index` (at `from` or after) and
// ends in a later piece.
std::optional<TextBuffer::Offset> LiteralScanner::acrossEnd(std::size_t index, Offset from)
{
    const std::size_t keep = m_needle.size() - 1;
    const Offset end = m_pieces.end(index);
    // A one-byte needle cannot straddle pieces, and after the last piece there is nothing to
    // straddle into.
    if (keep == 0 || end >= m_pieces.size())
        return std::nullopt;
    // Example: a needle of length 4 (keep 3) and a piece ending at 100 copy [97, 103); a hit at
    // window offset 1 starts at 98.
    const Offset first = std::max({from, m_pieces.start(index), end >= keep ? end - keep : 0});
    if (first >= end)
        return std::nullopt;
    m_window.clear();
    m_pieces.copy(first, end + keep, m_window);
    const char* found = find(m_window.data(), m_window.data() + m_window.size());
    if (!found)
        return std::nullopt;
    const Offset begin = first + Offset(found - m_window.data());
    // A hit at or after the piece's end lies wholly in the next piece and is left to that piece's
    // own search.
    return begin < end ? std::optional<Offset>(begin) : std::nullopt;
}

std::optional<std::string_view> LiteralScanner::group(unsigned number) const
{
    if (number == 0)
        return std::string_view(m_needle);
    return std::nullopt;
}

std::optional<TextBuffer::Offset> LiteralScanner::cleanStart(Offset offset) const
{
    // An offset between CR and LF moves one byte forward, past the LF.
    const bool splitsBreak = offset > 0 && offset < m_pieces.size() && m_pieces.byteAt(offset - 1) == '\r'
        && m_pieces.byteAt(offset) == '\n';
    return splitsBreak ? offset + 1 : offset;
}
