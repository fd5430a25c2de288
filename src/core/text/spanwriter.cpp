#include "spanwriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Old bytes between two spans up to this many are copied: a piece for them would cost more.
constexpr std::uint64_t copyLimit = 256;
// New bytes go to a block in parts of about this size; blocks are reserved this large (memory
// that is never written costs nothing).
constexpr std::size_t partSize = 1024 * 1024;
constexpr std::size_t blockSize = 64 * 1024 * 1024;

} // namespace

SpanWriter::SpanWriter(const std::vector<TextPiece>& pieces, std::size_t first, Offset start)
    : m_old(pieces), m_index(first), m_indexStart(start), m_at(start), m_first(start)
{
}

void SpanWriter::replace(Offset from, Offset to, std::string_view bytes)
{
    if (from < m_at || to < from)
        throw std::logic_error("SpanWriter::replace: spans out of order");
    if (!m_started) {
        m_started = true;
        m_first = from;
        skip(from);
    } else {
        keep(from);
    }
    skip(to);
    m_pending.append(bytes);
    if (m_pending.size() >= partSize)
        flush();
}

std::vector<TextPiece> SpanWriter::finish()
{
    flush();
    return std::move(m_pieces);
}

// The old bytes [m_at, upTo) go on into the new text.
void SpanWriter::keep(Offset upTo)
{
    const bool copy = upTo - m_at <= copyLimit;
    if (!copy)
        flush();
    while (m_at < upTo) {
        const TextPiece& piece = m_old.at(m_index);
        const Offset inPiece = m_at - m_indexStart;
        const Offset length = std::min(piece.length - inPiece, upTo - m_at);
        if (copy)
            m_pending.append(piece.bytes().substr(std::size_t(inPiece), std::size_t(length)));
        else
            add(PieceTree::piece(*piece.block, piece.start + inPiece, length));
        m_at += length;
        if (m_at == m_indexStart + piece.length) {
            m_indexStart += piece.length;
            ++m_index;
        }
    }
}

void SpanWriter::skip(Offset upTo)
{
    while (m_at < upTo) {
        const TextPiece& piece = m_old.at(m_index);
        const Offset length = std::min(m_indexStart + piece.length, upTo) - m_at;
        m_at += length;
        if (m_at == m_indexStart + piece.length) {
            m_indexStart += piece.length;
            ++m_index;
        }
    }
}

void SpanWriter::flush()
{
    if (m_pending.empty())
        return;
    TextBlock* block = m_blocks.empty() ? nullptr : m_blocks.back().get();
    if (!block || block->room() < m_pending.size()) {
        m_blocks.push_back(std::make_shared<TextBlock>(std::max(blockSize, m_pending.size())));
        block = m_blocks.back().get();
    }
    const Offset start = block->append(m_pending);
    add(PieceTree::piece(*block, start, m_pending.size()));
    m_pending.clear();
}

void SpanWriter::add(const TextPiece& piece)
{
    m_inserted += piece.length;
    TextPiece* last = m_pieces.empty() ? nullptr : &m_pieces.back();
    if (last && last->block == piece.block && last->start + last->length == piece.start) {
        last->length += piece.length;
        last->lineFeeds += piece.lineFeeds;
    } else {
        m_pieces.push_back(piece);
    }
}
