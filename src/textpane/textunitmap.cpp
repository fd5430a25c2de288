/*
 * Maps byte offsets of a TextBuffer to UTF-16 unit offsets of its decoded text without keeping the
 * decoded text. The buffer is split into chunks of at least 64 KB, each ending just before an
 * ASCII byte or at the buffer's end, and only each chunk's byte and unit counts are kept. A
 * position is found by walking the chunk counts and then decoding within one chunk. The counts are
 * taken on first need, and edited patches just the chunks an edit touched.
 */
#include "textunitmap.h"

#include "core/textcodec.h"

#include <algorithm>

#include <QChar>

namespace {

constexpr TextUnitMap::Offset chunkSize = 64 * 1024;

bool isAscii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

}

TextUnitMap::TextUnitMap(const TextBuffer& buffer, const TextCodec& codec) : m_buffer(buffer), m_codec(codec) {}

std::u16string TextUnitMap::decode(Offset from, Offset to) const
{
    return m_codec.decode(m_buffer.text(from, to));
}

// Steps back over non-ASCII bytes so the cut lands on an ASCII byte, stopping at limit and never
// starting at or past the buffer's end.
TextUnitMap::Offset TextUnitMap::cutAtOrBefore(Offset offset, Offset limit) const
{
    while (offset > limit && offset < m_buffer.size() && !isAscii(m_buffer.byteAt(offset)))
        --offset;
    return offset;
}

// Steps forward to the next ASCII byte, stopping at limit. From 108192, across three non-ASCII
// bytes, it returns 108195.
TextUnitMap::Offset TextUnitMap::cutAtOrAfter(Offset offset, Offset limit) const
{
    while (offset < limit && !isAscii(m_buffer.byteAt(offset)))
        ++offset;
    return offset;
}

// A chunk runs chunkSize bytes unless limit comes first, then on to the first ASCII byte, so no
// cut falls inside a run of non-ASCII bytes. The scan goes piece by piece, and the lambda returns
// false once an ASCII byte is found.
TextUnitMap::Offset TextUnitMap::chunkEnd(Offset from, Offset limit) const
{
    Offset at = std::min(limit, from + chunkSize);
    m_buffer.forEachPiece(at, limit, [&](std::string_view piece) {
        const auto ascii = std::find_if(piece.begin(), piece.end(), isAscii);
        at += Offset(ascii - piece.begin());
        return ascii == piece.end();
    });
    return at;
}

// Only the unit count of each decode is kept. The units buffer is reused from one chunk to the
// next.
std::vector<TextUnitMap::Chunk> TextUnitMap::countRange(Offset from, Offset to) const
{
    std::vector<Chunk> chunks;
    std::u16string units;
    while (from < to) {
        const Offset end = chunkEnd(from, to);
        const std::string bytes = m_buffer.text(from, end);
        units.resize(bytes.size());
        chunks.push_back({end - from, m_codec.decode(bytes.data(), bytes.size(), units.data())});
        from = end;
    }
    return chunks;
}

void TextUnitMap::count() const
{
    if (m_counted)
        return;
    m_chunks = countRange(0, m_buffer.size());
    m_counted = true;
}

// Returns the chunk holding offset, with that chunk's first byte and first unit. An offset past
// the last chunk, such as the buffer's end, belongs to the last chunk. With no chunks it returns
// 0, leaving both starts at 0.
std::size_t TextUnitMap::chunkOfByte(Offset offset, Offset& firstByte, Offset& firstUnit) const
{
    count();
    firstByte = 0;
    firstUnit = 0;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        if (offset < firstByte + m_chunks[i].bytes || i + 1 == m_chunks.size())
            return i;
        firstByte += m_chunks[i].bytes;
        firstUnit += m_chunks[i].units;
    }
    return 0;
}

TextUnitMap::Offset TextUnitMap::units() const
{
    count();
    Offset total = 0;
    for (const Chunk& chunk : m_chunks)
        total += chunk.units;
    return total;
}

TextUnitMap::Offset TextUnitMap::unitsBefore(Offset offset) const
{
    // For example, with a first chunk of 65540 bytes and 65000 units, byte 65545 gives 65000 plus
    // the units decoded from bytes 65540 to 65545.
    offset = std::min(offset, m_buffer.size());
    Offset firstByte = 0;
    Offset firstUnit = 0;
    chunkOfByte(offset, firstByte, firstUnit);
    // A prefix that ends between two characters decodes as it does within the whole.
    return firstUnit + decode(firstByte, offset).size();
}

TextUnitMap::Offset TextUnitMap::byteOf(Offset units) const
{
    count();
    Offset firstByte = 0;
    Offset firstUnit = 0;
    std::size_t i = 0;
    // Whole chunks are skipped while the target lies at or after their last unit. A target at or
    // past the total returns the buffer's end.
    while (i < m_chunks.size() && firstUnit + m_chunks[i].units <= units) {
        firstByte += m_chunks[i].bytes;
        firstUnit += m_chunks[i].units;
        ++i;
    }
    if (i == m_chunks.size())
        return m_buffer.size();

    // Within the chunk, character by character: an ASCII byte is one unit; a run of other bytes
    // is decoded, and each of its characters takes the bytes it encodes back to.
    const std::string bytes = m_buffer.text(firstByte, firstByte + m_chunks[i].bytes);
    Offset unit = firstUnit;
    for (std::size_t at = 0; at < bytes.size();) {
        if (isAscii(bytes[at])) {
            if (unit == units)
                return firstByte + at;
            ++unit;
            ++at;
            continue;
        }
        std::size_t runEnd = at;
        while (runEnd < bytes.size() && !isAscii(bytes[runEnd]))
            ++runEnd;
        const std::u16string run = m_codec.decode(std::string_view(bytes).substr(at, runEnd - at));
        for (std::size_t k = 0; k < run.size();) {
            // A surrogate pair is stepped as one character, so a target unit inside a pair maps to
            // the pair's first byte.
            const std::size_t length = QChar::isHighSurrogate(run[k]) && k + 1 < run.size() && QChar::isLowSurrogate(run[k + 1]) ? 2 : 1;
            if (unit + length > units)
                return firstByte + at;
            // Re-encoding each character gives its byte length, which varies between characters. A
            // character taking three bytes moves at by 3 and unit by 1.
            at += m_codec.encode(std::u16string_view(run).substr(k, length)).size();
            unit += length;
            k += length;
        }
    }
    return firstByte + bytes.size();
}

std::optional<TextUnitMap::UnitEdit> TextUnitMap::edited(Offset at, Offset removed, Offset inserted)
{
    // Nothing counted means nothing to patch. The map stays uncounted, so the next question counts
    // the buffer afresh.
    if (!m_counted)
        return std::nullopt;
    const Offset unitsBeforeEdit = units();
    // An empty buffer leaves no chunks to patch, so the whole buffer is counted again.
    if (m_chunks.empty()) {
        m_chunks = countRange(0, m_buffer.size());
    } else {
        // The chunk before the edit's first byte is recounted too: the cut in front of the edit
        // may have lost the ASCII byte it stood before. The cut after the last chunk touched
        // stays where it was, before the same byte.
        Offset spanStart = 0;
        Offset lastStart = 0;
        Offset unused = 0;
        const std::size_t first = chunkOfByte(at == 0 ? 0 : at - 1, spanStart, unused);
        const std::size_t last = chunkOfByte(at + removed, lastStart, unused);
        // The recounted span ends where the last touched chunk ended, shifted by the change in
        // bytes. A last chunk starting at 131075 with 65540 bytes, under an edit removing 10 bytes
        // and inserting 4, gives 196609.
        const Offset spanEnd = lastStart + m_chunks[last].bytes - removed + inserted;
        const std::vector<Chunk> recounted = countRange(spanStart, spanEnd);
        const auto firstChunk = m_chunks.begin() + std::ptrdiff_t(first);
        // The touched chunks are replaced in place by the recounted ones, so the chunks on either
        // side keep their counts.
        m_chunks.insert(m_chunks.erase(firstChunk, firstChunk + std::ptrdiff_t(last - first + 1)),
                        recounted.begin(), recounted.end());
    }

    UnitEdit edit;
    edit.at = unitsBefore(at);
    edit.inserted = unitsBefore(at + inserted) - edit.at;
    // Removed units come from the change in total: the units before the edit, plus those inserted,
    // minus the units now. A total of 100 that becomes 98 with 3 units inserted means 5 units were
    // removed.
    edit.removed = unitsBeforeEdit + edit.inserted - units();
    return edit;
}
