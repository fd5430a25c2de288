#include "wholewordscanner.h"

#include "regexprogram.h"

WholeWordScanner::WholeWordScanner(const PieceSequence& pieces, std::unique_ptr<SearchScanner> inner,
                                   const WordCharacters& words)
    : m_pieces(pieces), m_inner(std::move(inner)), m_words(words), m_probe(words)
{
}

std::optional<ByteSpan> WholeWordScanner::next(Offset from, bool notEmptyAtFrom)
{
    m_inner->stopAt(m_limit);
    for (auto match = m_inner->next(from, notEmptyAtFrom); match;
         match = m_inner->next(m_inner->afterCharacter(match->from), false)) {
        if (isBoundary(match->from) && isBoundary(match->to))
            return match;
    }
    return std::nullopt;
}

bool WholeWordScanner::isBoundary(Offset at)
{
    return !(isWordBefore(at) && isWordAt(at));
}

unsigned char WholeWordScanner::byteAt(Offset at)
{
    if (m_piece >= m_pieces.count() || at < m_pieces.start(m_piece) || at >= m_pieces.end(m_piece))
        m_piece = m_pieces.indexOf(at);
    return static_cast<unsigned char>(m_pieces.piece(m_piece)[std::size_t(at - m_pieces.start(m_piece))]);
}

// Whether [from, from + length) is one well-formed character that is a word character. PCRE2
// takes a byte that is no UTF-8 for no character at all: its \w never matches one, and a
// lookbehind stops at it.
bool WholeWordScanner::isWordCharacter(Offset from, std::size_t length)
{
    m_character.clear();
    m_pieces.copy(from, from + length, m_character);
    return isValidUtf8(m_character) && m_probe.isWord(m_character);
}

bool WholeWordScanner::isWordAt(Offset at)
{
    if (at >= m_pieces.size())
        return false;
    const unsigned char lead = byteAt(at);
    if (!m_words.utf8() || lead < 0x80)
        return m_words.isWordByte(lead);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    return length > 0 && at + length <= m_pieces.size() && isWordCharacter(at, length);
}

bool WholeWordScanner::isWordBefore(Offset at)
{
    if (at == 0 || at > m_pieces.size())
        return false;
    const unsigned char last = byteAt(at - 1);
    if (!m_words.utf8() || last < 0x80)
        return m_words.isWordByte(last);
    // The character's first byte is the nearest one before that is no continuation byte.
    for (std::size_t length = 1; length <= 4 && length <= at; ++length) {
        if ((byteAt(at - length) & 0xC0) != 0x80)
            return length > 1 && isWordCharacter(at - length, length);
    }
    return false;
}
