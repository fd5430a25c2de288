#pragma once

#include "piecetree.h"
#include "textblock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The pieces of a stretch of text with many spans in it replaced, made in one pass: the bytes
// between two spans stay where they are when they are long, and are copied beside the new
// bytes when they are short, so that a replacement of millions of short spans becomes a few
// pieces instead of millions.
class SpanWriter {
public:
    using Offset = std::uint64_t;

    // `pieces` hold the text, as it is before any span is replaced, from piece `first` on,
    // which starts at `start`.
    SpanWriter(const std::vector<TextPiece>& pieces, std::size_t first, Offset start);

    // [from, to) gives way to `bytes`; spans come in order and apart.
    void replace(Offset from, Offset to, std::string_view bytes);
    // The pieces from the first span's start to the last one's end; the blocks they need.
    std::vector<TextPiece> finish();
    const std::vector<std::shared_ptr<TextBlock>>& blocks() const noexcept { return m_blocks; }
    Offset from() const noexcept { return m_first; }
    Offset to() const noexcept { return m_at; }
    Offset inserted() const noexcept { return m_inserted; }

private:
    void keep(Offset upTo);
    void skip(Offset upTo);
    void flush();
    void add(const TextPiece& piece);

    const std::vector<TextPiece>& m_old;
    std::size_t m_index = 0;    // the old piece that holds m_at
    Offset m_indexStart = 0;    // where it starts
    Offset m_at = 0;            // the old text before this is dealt with
    Offset m_first = 0;
    bool m_started = false;
    std::string m_pending;      // new bytes not yet in a block
    std::vector<std::shared_ptr<TextBlock>> m_blocks;
    std::vector<TextPiece> m_pieces;
    Offset m_inserted = 0;
};
