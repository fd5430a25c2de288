#pragma once

#include "searchscanner.h"

#include <string>

class FoldedNeedle;

// Exact bytes, found in each piece where it lies; a match that straddles pieces is
// looked for in a copy of the few bytes either side of the boundary.
class LiteralScanner final : public SearchScanner {
public:
    // With `folded` (which outlives the scanner), the needle's bytes match ignoring case as it
    // folds them.
    LiteralScanner(const PieceSequence& pieces, std::string_view needle, const FoldedNeedle* folded, Poll poll);

    std::optional<ByteSpan> next(Offset from, bool notEmptyAtFrom) override;
    std::optional<std::string_view> group(unsigned number) const override;
    Offset afterCharacter(Offset offset) const override { return offset + 1; }
    // Not between CR and LF, where a replacement that takes in a whole line break could start.
    std::optional<Offset> cleanStart(Offset offset) const override;

private:
    std::optional<Offset> acrossEnd(std::size_t index, Offset from);
    const char* find(const char* begin, const char* end) const noexcept;

    const PieceSequence& m_pieces;
    std::string m_needle;
    const FoldedNeedle* m_folded;
    Poll m_poll;
    std::string m_window;
    std::size_t m_polled = std::size_t(-1);  // the piece the scan last told of
};
