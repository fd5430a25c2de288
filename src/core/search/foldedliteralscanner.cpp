#include "foldedliteralscanner.h"

#include "literalfinder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The UTF-8 of U+212A KELVIN SIGN and of U+017F LATIN SMALL LETTER LONG S, which Unicode
// case folding takes to k and s.
constexpr std::string_view kelvin = "\xE2\x84\xAA";
constexpr std::string_view longS = "\xC5\xBF";

// Where `sequence` starts first in `bytes`. memchr for its first byte, which is rare in most
// text, runs at memory speed where glibc's memmem for a short needle does not.
std::optional<std::size_t> firstOf(std::string_view bytes, std::string_view sequence)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const void* lead = std::memchr(bytes.data() + at, sequence[0], bytes.size() - at);
        if (!lead)
            return std::nullopt;
        at = std::size_t(static_cast<const char*>(lead) - bytes.data());
        if (bytes.substr(at, sequence.size()) == sequence)
            return at;
        ++at;
    }
    return std::nullopt;
}

// Where in `bytes` either of them starts first.
std::optional<std::size_t> firstIn(std::string_view bytes)
{
    const auto first = firstOf(bytes, kelvin);
    if (const auto other = firstOf(first ? bytes.substr(0, *first) : bytes, longS))
        return other;
    return first;
}

} // namespace

FoldedLiteralScanner::FoldedLiteralScanner(const PieceSequence& pieces, const FoldedNeedle& needle,
                                           const RegexProgram& program, Poll poll)
    : m_pieces(pieces), m_literal(pieces, needle.folded(), &needle, poll), m_regex(pieces, program, std::move(poll)),
      m_reach(3 * Offset(needle.size()))
{
}

// Where either character starts first in [from, to) (whole within it), if it does.
std::optional<TextBuffer::Offset> FoldedLiteralScanner::firstUnfoldedIn(Offset from, Offset to)
{
    for (std::size_t index = m_pieces.indexOf(from); index < m_pieces.count() && m_pieces.start(index) < to; ++index) {
        const Offset start = m_pieces.start(index);
        const Offset low = std::max(from, start);
        const Offset high = std::min(to, m_pieces.end(index));
        const std::string_view piece = m_pieces.piece(index);
        if (const auto at = firstIn(piece.substr(std::size_t(low - start), std::size_t(high - low))))
            return low + Offset(*at);
        // One that straddles this piece's end.
        const Offset end = m_pieces.end(index);
        if (end < to) {
            const Offset windowFrom = std::max(low, end >= 2 ? end - 2 : 0);
            m_window.clear();
            m_pieces.copy(windowFrom, std::min(to, end + 2), m_window);
            if (const auto at = firstIn(m_window); at && windowFrom + Offset(*at) < end)
                return windowFrom + Offset(*at);
        }
    }
    return std::nullopt;
}

// As firstUnfoldedIn, remembering the stretch found clean so that a run of calls moving on
// through the text looks at each byte about once.
std::optional<TextBuffer::Offset> FoldedLiteralScanner::firstUnfolded(Offset from, Offset to)
{
    if (from >= m_cleanFrom && to <= m_cleanTo)
        return std::nullopt;
    // Going on from the clean stretch, one that starts in its last two bytes is still found.
    const bool goesOn = from >= m_cleanFrom && from <= m_cleanTo;
    const Offset start = goesOn ? std::max(from, m_cleanTo >= 2 ? m_cleanTo - 2 : 0) : from;
    const auto found = firstUnfoldedIn(start, to);
    if (!goesOn)
        m_cleanFrom = from;
    m_cleanTo = found ? *found : to;
    return found;
}

std::optional<ByteSpan> FoldedLiteralScanner::next(Offset from, bool notEmptyAtFrom)
{
    m_literal.stopAt(m_limit);
    m_regex.stopAt(m_limit);
    const auto match = m_literal.next(from, notEmptyAtFrom);
    // A match PCRE2 finds before this one, or in place of it, takes in one of the characters
    // and so starts less than m_reach before where the character is.
    const Offset end = m_limit < m_pieces.size() ? m_limit : m_pieces.size();
    const Offset to = std::min(m_pieces.size(), (match ? match->from : end) + m_reach);
    const auto unfolded = firstUnfolded(from, to);
    m_lastByRegex = bool(unfolded);
    if (!unfolded)
        return match;
    // Before `start`, every match PCRE2 finds is one the folded scan finds, and it found none.
    Offset start = std::max(from, *unfolded >= m_reach ? *unfolded - m_reach : 0);
    while (start > from && (m_pieces.byteAt(start) & 0xC0) == 0x80)
        --start;
    return m_regex.next(start, notEmptyAtFrom && start == from);
}

std::optional<std::string_view> FoldedLiteralScanner::group(unsigned number) const
{
    return m_lastByRegex ? m_regex.group(number) : m_literal.group(number);
}
