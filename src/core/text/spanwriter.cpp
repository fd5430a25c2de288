#include "spanwriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Old bytes between two spans up to this many are copied: a piece for them would cost more.
constexpr std::uint64_t copyLimit = 256;
// What a block reserves when the writer is not told: memory that is never written costs
// nothing, and the last block gives back what it did not take.
constexpr std::size_t defaultReserve = 64 * 1024 * 1024;
constexpr std::uint64_t pieceCost = 64;

} // namespace

SpanWriter::SpanWriter(const std::vector<TextPiece>& pieces, std::size_t first, Offset start, std::size_t reserve,
                       std::shared_ptr<LineFeedArena> lineFeeds)
    : m_old(pieces), m_index(first), m_indexStart(start), m_at(start), m_first(start),
      m_reserve(reserve == 0 ? defaultReserve : reserve), m_lineFeeds(std::move(lineFeeds))
{
}

SpanWriter::Offset SpanWriter::costOf(Offset gap, std::string_view bytes) noexcept
{
    return std::min(gap, copyLimit) + bytes.size() + pieceCost;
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
    write(bytes);
}

std::vector<TextPiece> SpanWriter::finish()
{
    endRun();
    if (m_block)
        m_block->trim();
    m_block = nullptr;
    return std::move(m_pieces);
}

// The old bytes [m_at, upTo) go on into the new text.
void SpanWriter::keep(Offset upTo)
{
    const bool copy = upTo - m_at <= copyLimit;
    if (!copy)
        endRun();
    while (m_at < upTo) {
        const TextPiece& piece = m_old.at(m_index);
        const Offset inPiece = m_at - m_indexStart;
        const Offset length = std::min(piece.length - inPiece, upTo - m_at);
        if (copy)
            write(piece.bytes().substr(std::size_t(inPiece), std::size_t(length)));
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

// A full block is trimmed and followed by one as large: a replacement that makes the text
// grow many times over still goes to blocks of about the size it was reserved for.
void SpanWriter::write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!m_block || m_block->spareSize() < bytes.size()) {
        endRun();
        if (m_block)
            m_block->trim();
        m_blocks.reserve(m_blocks.size() + 1);
        m_blocks.push_back(std::make_shared<TextBlock>(std::max(m_reserve, bytes.size()), m_lineFeeds));
        m_block = m_blocks.back().get();
        m_block->reserveLineFeeds(lineFeedsAhead(m_block->spareSize()));
        m_runStart = 0;
    }
    m_block->append(bytes);
}

// About how many line feeds a block that takes the next `bytes` old bytes gets, as the old
// pieces from here on hold them: its index is reserved once instead of growing as it fills, each
// step a copy into fresh memory whose small pages fault one by one.
std::size_t SpanWriter::lineFeedsAhead(Offset bytes) const noexcept
{
    std::uint64_t lineFeeds = 0;
    std::uint64_t seen = 0;
    for (std::size_t index = m_index; index < m_old.size() && seen < bytes; ++index) {
        lineFeeds += m_old[index].lineFeeds;
        seen += m_old[index].length;
    }
    if (seen > bytes)
        lineFeeds = std::uint64_t(double(lineFeeds) * double(bytes) / double(seen));
    return std::size_t(lineFeeds + lineFeeds / 16 + 16);
}

// The bytes written since the last piece become one.
void SpanWriter::endRun()
{
    if (!m_block || m_block->size() == m_runStart)
        return;
    add(PieceTree::piece(*m_block, m_runStart, m_block->size() - m_runStart));
    m_runStart = m_block->size();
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
