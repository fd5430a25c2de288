/*
 * Builds, from a TextBuffer range or a snapshot, an ordered list of string_view slices plus each
 * slice's starting offset. The slices view the source's bytes without copying them, so those bytes
 * must stay alive while the sequence is used. Lookups binary-search the sorted starts.
 */
#include "piecesequence.h"

#include "core/parallelism.h"

#include <algorithm>

namespace {

// Long enough that the checks between slices cost nothing, short enough that a cancel is heard
// within a few milliseconds even by a slow regular expression.
constexpr std::size_t sliceSize = std::size_t(Parallelism().spanSize);

} // namespace

PieceSequence::PieceSequence(const TextBuffer& text, Offset from, Offset to)
{
    text.forEachPiece(from, to, [this](std::string_view bytes) {
        add(bytes);
        return true;
    });
}

PieceSequence::PieceSequence(const TextBuffer::Snapshot& snapshot)
{
    for (const std::string_view bytes : snapshot.pieces())
        add(bytes);
}

void PieceSequence::add(std::string_view bytes)
{
    // An empty input adds nothing, so every slice is non-empty and the starts strictly increase,
    // which indexOf's upper_bound needs.
    while (!bytes.empty()) {
        const std::string_view slice = bytes.substr(0, sliceSize);
        m_pieces.push_back(slice);
        m_starts.push_back(m_size);
        m_size += slice.size();
        bytes.remove_prefix(slice.size());
    }
}

std::size_t PieceSequence::indexOf(Offset offset) const noexcept
{
    if (offset >= m_size)
        return m_pieces.size();
    // Example: with starts {0, 10, 25}, offset 12 or 10 gives upper_bound index 2, and minus 1
    // gives slice 1.
    return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
}

unsigned char PieceSequence::byteAt(Offset offset) const noexcept
{
    const std::size_t index = indexOf(offset);
    return index < m_pieces.size() ? static_cast<unsigned char>(m_pieces[index][offset - m_starts[index]]) : 0;
}

void PieceSequence::copy(Offset from, Offset to, std::string& into) const
{
    to = std::min(to, m_size);
    for (std::size_t index = indexOf(from); from < to; ++index) {
        const std::string_view bytes = m_pieces[index];
        const Offset at = from - m_starts[index];
        // Takes the rest of this slice or what is still left to copy, whichever is less.
        const std::size_t length = std::size_t(std::min<Offset>(bytes.size() - at, to - from));
        into.append(bytes.data() + at, length);
        from += length;
    }
}
