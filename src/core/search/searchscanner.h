#pragma once

#include "core/searcherror.h"
#include "piecesequence.h"

#include <functional>
#include <optional>
#include <string_view>

// Finds the matches of one query in one PieceSequence, one call at a time; keeps what it
// needs between calls (the piece or the window it scanned last) so that a run of calls over
// one stretch costs no more than one scan of it.
class SearchScanner {
public:
    using Offset = TextBuffer::Offset;
    // Called each time the scan moves on to another stretch, with how far it reads at least:
    // the place to look at a cancel flag and report progress, and for a job's span to hear that
    // a match runs on far past the span.
    using Poll = std::function<void(Offset reached)>;

    virtual ~SearchScanner() = default;
    // The first match that starts at `from` or after it; not an empty one at `from` when
    // `notEmptyAtFrom`.
    virtual std::optional<ByteSpan> next(Offset from, bool notEmptyAtFrom) = 0;
    // The bytes of group `number` of the last match, or nothing when it took no part.
    virtual std::optional<std::string_view> group(unsigned number) const = 0;
    // Where a scan that starts a character on from `offset` starts: after the character there.
    virtual Offset afterCharacter(Offset offset) const = 0;
    // The first place at `offset` or within a few bytes after it where a scan may begin and find
    // what a scan from the start finds from there on: not inside a character nor between CR
    // and LF. Nothing when there is none near (a long run of bytes that are no UTF-8).
    virtual std::optional<Offset> cleanStart(Offset offset) const { return offset; }

    // Leaves the matches that start at `limit` or after to another scan: next() finds none of
    // them and reads past `limit` only to finish a match that starts before it.
    void stopAt(Offset limit) noexcept { m_limit = limit; }

protected:
    Offset m_limit = ~Offset(0);
};
