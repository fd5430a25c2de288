#pragma once

#include "core/textbuffer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The bytes a search scans, as the runs of bytes that hold them where they lie, each with its
// offset: a part of a TextBuffer or a snapshot, both of which a search takes alike. Offsets
// count from the first byte of the part. A long run is cut into slices of a parallel job's
// span, so that a scan can look at its cancel flag between them.
class PieceSequence {
public:
    using Offset = TextBuffer::Offset;

    // [from, to) of the text, taken piece by piece without copying.
    PieceSequence(const TextBuffer& text, Offset from, Offset to);
    explicit PieceSequence(const TextBuffer::Snapshot& snapshot);

    Offset size() const noexcept { return m_size; }
    std::size_t count() const noexcept { return m_pieces.size(); }
    Offset start(std::size_t index) const noexcept { return m_starts[index]; }
    Offset end(std::size_t index) const noexcept { return m_starts[index] + m_pieces[index].size(); }
    std::string_view piece(std::size_t index) const noexcept { return m_pieces[index]; }

    // The piece that holds the byte at `offset`; count() when it is size() or beyond.
    std::size_t indexOf(Offset offset) const noexcept;
    unsigned char byteAt(Offset offset) const noexcept;
    // [from, to) of the bytes appended to `into`.
    void copy(Offset from, Offset to, std::string& into) const;

private:
    void add(std::string_view bytes);

    std::vector<std::string_view> m_pieces;
    std::vector<Offset> m_starts;
    Offset m_size = 0;
};
