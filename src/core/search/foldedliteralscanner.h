#pragma once

#include "literalscanner.h"
#include "regexscanner.h"

#include <string>

// An ASCII literal with k or s matched ignoring case in UTF-8 text, where the Kelvin sign and
// the long s match k and s too. Where the text near a match holds neither of them, the ASCII
// folded scan finds what PCRE2 would; only a stretch that holds one is left to PCRE2.
class FoldedLiteralScanner final : public SearchScanner {
public:
    // `needle` is the literal folded as ASCII, `program` the literal quoted, ignoring case, for
    // UTF-8; both outlive the scanner.
    FoldedLiteralScanner(const PieceSequence& pieces, const FoldedNeedle& needle, const RegexProgram& program, Poll poll);

    std::optional<ByteSpan> next(Offset from, bool notEmptyAtFrom) override;
    std::optional<std::string_view> group(unsigned number) const override;
    Offset afterCharacter(Offset offset) const override { return m_regex.afterCharacter(offset); }
    std::optional<Offset> cleanStart(Offset offset) const override { return m_regex.cleanStart(offset); }

private:
    std::optional<Offset> firstUnfolded(Offset from, Offset to);
    std::optional<Offset> firstUnfoldedIn(Offset from, Offset to);

    const PieceSequence& m_pieces;
    LiteralScanner m_literal;
    RegexScanner m_regex;
    Offset m_reach;           // the most bytes a match may take: three for each letter
    Offset m_cleanFrom = 0;   // [m_cleanFrom, m_cleanTo) is known to hold neither character
    Offset m_cleanTo = 0;
    bool m_lastByRegex = false;
    std::string m_window;
};
