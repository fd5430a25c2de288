#pragma once

#include "searchscanner.h"
#include "wordcharacters.h"

#include <memory>

// The matches of another scan (a literal's) that start and end at a word boundary: no word
// character on both sides of either end, as PCRE2's (?<!\w)|(?!\w) has it. A match that is not
// whole is passed over and the scan goes on from the character after its start, so that a
// candidate inside another ("aa" in "aaa") is tried too.
class WholeWordScanner final : public SearchScanner {
public:
    // `words` outlives the scanner.
    WholeWordScanner(const PieceSequence& pieces, std::unique_ptr<SearchScanner> inner, const WordCharacters& words);

    std::optional<ByteSpan> next(Offset from, bool notEmptyAtFrom) override;
    std::optional<std::string_view> group(unsigned number) const override { return m_inner->group(number); }
    Offset afterCharacter(Offset offset) const override { return m_inner->afterCharacter(offset); }
    std::optional<Offset> cleanStart(Offset offset) const override { return m_inner->cleanStart(offset); }

private:
    bool isBoundary(Offset at);
    bool isWordAt(Offset at);
    bool isWordBefore(Offset at);
    unsigned char byteAt(Offset at);
    bool isWordCharacter(Offset from, std::size_t length);

    const PieceSequence& m_pieces;
    std::unique_ptr<SearchScanner> m_inner;
    const WordCharacters& m_words;
    WordCharacters::Probe m_probe;
    std::size_t m_piece = 0;  // where the last byte looked at lay: the next is most likely there too
    std::string m_character;
};
