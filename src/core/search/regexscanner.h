#pragma once

#include "searchscanner.h"

#include <cstdint>
#include <memory>
#include <string>

struct RegexProgram;

// A compiled PCRE2 pattern run over a PieceSequence. Each piece is matched where it lies; a
// match that reaches the end of a piece is a partial match (PCRE2_PARTIAL_HARD), looked for
// again in a copy that starts the pattern's longest lookbehind before it and takes in the
// following pieces, twice as much each time, until the match is whole or fails.
class RegexScanner final : public SearchScanner {
public:
    RegexScanner(const PieceSequence& pieces, const RegexProgram& program, Poll poll);
    ~RegexScanner() override;

    std::optional<ByteSpan> next(Offset from, bool notEmptyAtFrom) override;
    std::optional<std::string_view> group(unsigned number) const override;
    Offset afterCharacter(Offset offset) const override;
    std::optional<Offset> cleanStart(Offset offset) const override { return safeCut(offset, true); }

private:
    struct Subject {
        Offset start = 0;
        std::string_view bytes;
        std::string copy;  // the bytes, for a window made of more than one piece
        Offset end() const { return start + bytes.size(); }
    };
    bool covers(Offset from) const;
    void takeSubject(Offset from, Offset minimumEnd);
    std::optional<Offset> safeCut(Offset offset, bool forward) const;
    bool cleanCut(Offset offset) const;
    std::size_t characterAt(Offset offset) const;
    bool characterEndingAt(Offset offset) const;

    const PieceSequence& m_pieces;
    const RegexProgram& m_program;
    Poll m_poll;
    unsigned m_callsSincePoll = 0;
    Subject m_subject;
    bool m_haveSubject = false;
    struct Matching;
    std::unique_ptr<Matching> m_matching;
};
