#pragma once

#include "linefeedindex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// A run of a text's bytes in memory of its own, with the offset of every LF byte in it, so that
// the line breaks in any part of it are counted by two binary searches. A loaded file is one
// block for each span it was read in, each read-only once built; typed and pasted text goes to
// blocks that are only appended to. Either way bytes once in a block never move or change, so
// pieces may point at them for as long as the block lives.
class TextBlock {
public:
    // An empty block with space for `capacity` bytes, for appending to.
    explicit TextBlock(std::size_t capacity);
    // The same with its line-feed index's memory taken from `lineFeeds` where it has any.
    TextBlock(std::size_t capacity, std::shared_ptr<LineFeedArena> lineFeeds);
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    const char* data() const noexcept { return m_data; }
    std::uint64_t size() const noexcept { return m_size; }
    std::string_view bytes(std::uint64_t from, std::uint64_t length) const noexcept
    {
        return {m_data + from, std::size_t(length)};
    }
    // The bytes free past the ones held.
    std::size_t spareSize() const noexcept { return m_capacity - std::size_t(m_size); }

    // Copies `bytes` (no more than spareSize()) after the bytes already here; returns where they start.
    std::uint64_t append(std::string_view bytes);

    // How many LF bytes lie in [0, offset).
    std::uint64_t lineFeedsBefore(std::uint64_t offset) const noexcept;
    std::uint64_t lineFeedsIn(std::uint64_t from, std::uint64_t to) const noexcept
    {
        return lineFeedsBefore(to) - lineFeedsBefore(from);
    }
    // The offset of LF number `index`, counted from 0.
    std::uint64_t lineFeed(std::uint64_t index) const noexcept { return m_lineFeeds.at(index); }

    // Gives back the memory reserved past the bytes held, for a block that takes no more.
    void trim() noexcept;
    // Space for `count` line feeds in the index, for a block whose bytes are about to come.
    void reserveLineFeeds(std::size_t count) { m_lineFeeds.reserve(count); }

private:
    friend class TextBlockBuilder;
    void growTo(std::size_t capacity);

    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::uint64_t m_size = 0;
    LineFeedIndex m_lineFeeds;
};

// Builds a loaded text's block from bytes that arrive in parts (a file read in chunks): each
// part goes straight into the block's memory at spare(), and added() makes its line breaks CR LF
// there and indexes them in the same scan. When a text's breaks are all CR LF already, the
// bytes written at spare() are the block's bytes: nothing is copied.
//
// A text read span by span on many cores has a builder a span. Each but the first leaves an LF
// at its start alone and each holds back a CR at its end, since the break they belong to may
// be a CR LF pair split between two spans; joinNext() then settles each such seam, and
// endText() the last span's end.
class TextBlockBuilder {
public:
    // For a text of about `size` bytes; more may come, at the cost of growing the block. With
    // `followsSpan`, these bytes come after another span's; with `keepsBreaks`, its CR and LF
    // bytes stay as they are (its LFs are indexed all the same), and no seam adds any.
    explicit TextBlockBuilder(std::uint64_t size, bool followsSpan = false, bool keepsBreaks = false);

    // Where the next bytes go, and how many of them fit there (never 0).
    char* spare();
    std::size_t spareSize();
    void added(std::size_t count);

    std::unique_ptr<TextBlock> finish();

    // For a span: its bytes normalised, but for a CR at its end.
    void endSpan();
    // The seam between this span and `next`: a CR held back here and an LF `next` starts with
    // are one break; either alone becomes one, by an LF after the CR or a CR before the LF, both
    // here.
    void joinNext(const TextBlockBuilder& next);
    // This span ends the text: a CR held back gets its LF.
    void endText();
    std::uint64_t size() const noexcept { return m_block->size(); }

private:
    void normalise(bool atEnd);
    void indexMoved();
    bool holdsCr() const noexcept { return m_scanned < m_block->m_size; }
    void appendBreakHalf(char half);
    void releaseScan() noexcept;

    std::unique_ptr<TextBlock> m_block;
    std::uint64_t m_expected = 0;
    bool m_followsSpan = false;
    bool m_keepsBreaks = false;
    bool m_startsWithLf = false;  // an LF first, left alone: the break of the span before
    std::uint64_t m_scanned = 0;  // bytes before this are normalised and indexed
    std::vector<std::uint64_t> m_found;
    std::vector<std::size_t> m_lone;
};
