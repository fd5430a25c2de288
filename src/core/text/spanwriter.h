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
// pieces instead of millions. New and copied bytes go straight into blocks of the writer's
// own, each touched once, and a run of them is one piece.
class SpanWriter {
public:
    using Offset = std::uint64_t;

    // `pieces` hold the text, as it is before any span is replaced, from piece `first` on,
    // which starts at `start`. `reserve` is what each block of the writer reserves: about what
    // the writer is going to write, since the block's last page counts in full.
    // The line-feed indexes of its blocks take their memory from `lineFeeds` where it has any.
    SpanWriter(const std::vector<TextPiece>& pieces, std::size_t first, Offset start, std::size_t reserve = 0,
               std::shared_ptr<LineFeedArena> lineFeeds = {});

    // [from, to) gives way to `bytes`; spans come in order and apart.
    void replace(Offset from, Offset to, std::string_view bytes);
    // The pieces from the first span's start to the last one's end; the blocks they need,
    // which take no more bytes.
    std::vector<TextPiece> finish();
    const std::vector<std::shared_ptr<TextBlock>>& blocks() const noexcept { return m_blocks; }
    Offset from() const noexcept { return m_first; }
    Offset to() const noexcept { return m_at; }
    Offset inserted() const noexcept { return m_inserted; }
    // At most what one more span costs in memory: its bytes, the old ones copied before it, a
    // piece.
    static Offset costOf(Offset gap, std::string_view bytes) noexcept;

private:
    void keep(Offset upTo);
    void skip(Offset upTo);
    void write(std::string_view bytes);
    void endRun();
    void add(const TextPiece& piece);
    std::size_t lineFeedsAhead(Offset bytes) const noexcept;

    const std::vector<TextPiece>& m_old;
    std::size_t m_index = 0;    // the old piece that holds m_at
    Offset m_indexStart = 0;    // where it starts
    Offset m_at = 0;            // the old text before this is dealt with
    Offset m_first = 0;
    bool m_started = false;
    std::size_t m_reserve = 0;
    std::shared_ptr<LineFeedArena> m_lineFeeds;
    TextBlock* m_block = nullptr;  // the block written to, its bytes from m_runStart on no piece yet
    Offset m_runStart = 0;
    std::vector<std::shared_ptr<TextBlock>> m_blocks;
    std::vector<TextPiece> m_pieces;
    Offset m_inserted = 0;
};
