/*
 * Walks a snapshot stored as pieces as lines ended by CR LF, each line cut into segments near
 * every segmentBytes bytes at breaks that segmentBreak picks. The constructor records each piece's
 * start once; pieceOf searches those starts, and bytes and lineBreakFrom read across piece edges
 * from there. first and next chain segments: segmentOf takes its start from segmentStart and,
 * unless it is the line's last, its end from the next segment's start.
 */
#include "textsegments.h"

#include <algorithm>
#include <cstring>

#include "textpane/textrows.h"

TextSegments::TextSegments(TextBuffer::Snapshot text, const TextCodec& codec)
    : m_text(std::move(text)), m_codec(codec)
{
    Offset start = 0;
    m_pieceStarts.reserve(m_text.pieces().size());
    for (const std::string_view piece : m_text.pieces()) {
        m_pieceStarts.push_back(start);
        start += piece.size();
    }
}

std::size_t TextSegments::pieceOf(Offset offset) const
{
    // The piece before the first one starting after `offset` holds it: starts {0, 5, 9} and offset
    // 5 give index 1. An empty piece shares its start with the next one, and this picks the later.
    const auto after = std::upper_bound(m_pieceStarts.begin(), m_pieceStarts.end(), offset);
    return std::size_t(after - m_pieceStarts.begin()) - 1;
}

std::string TextSegments::bytes(Offset from, Offset to) const
{
    std::string bytes;
    to = std::min(to, size());
    if (from >= to)
        return bytes;
    bytes.reserve(std::size_t(to - from));
    for (std::size_t piece = pieceOf(from); piece < m_pieceStarts.size() && m_pieceStarts[piece] < to; ++piece) {
        const std::string_view text = m_text.pieces()[piece];
        const Offset start = m_pieceStarts[piece];
        const Offset begin = std::max(from, start) - start;
        // Clipped to the piece's length, so a piece running past `to` gives only its head.
        const Offset end = std::min<Offset>(to - start, text.size());
        bytes.append(text.substr(std::size_t(begin), std::size_t(end - begin)));
    }
    return bytes;
}

TextSegments::Offset TextSegments::lineBreakFrom(Offset from) const
{
    if (from >= size())
        return size();
    bool afterCr = false;   // the last byte of the piece before was a CR
    for (std::size_t piece = pieceOf(from); piece < m_pieceStarts.size(); ++piece) {
        const std::string_view text = m_text.pieces()[piece];
        const Offset start = m_pieceStarts[piece];
        if (text.empty())
            continue;
        std::size_t at = std::size_t(std::max(from, start) - start);
        // A CR LF split across two pieces starts at the previous piece's last byte.
        if (afterCr && at == 0 && text[0] == '\n')
            return start - 1;
        while (at < text.size()) {
            const void* found = std::memchr(text.data() + at, '\r', text.size() - at);
            if (!found)
                break;
            at = std::size_t(static_cast<const char*>(found) - text.data());
            if (at + 1 < text.size() && text[at + 1] == '\n')
                return start + at;
            ++at;
        }
        // The CR counts only if it lies at or after `from`.
        afterCr = text.back() == '\r' && start + text.size() > from;
    }
    return size();
}

TextSegments::Offset TextSegments::segmentStart(Offset lineStart, Offset lineEnd, std::size_t index) const
{
    if (index == 0)
        return lineStart;
    const Offset nominal = index * segmentBytes;
    // The break is sought in a window from segmentBreakWindow bytes before the nominal start to
    // segmentBreakLookahead after it, within the line; segmentBreak gets the nominal start's place
    // in that window.
    const Offset from = nominal > segmentBreakWindow ? nominal - segmentBreakWindow : 0;
    const Offset to = std::min(lineEnd - lineStart, nominal + segmentBreakLookahead);
    const std::string window = bytes(lineStart + from, lineStart + to);
    return lineStart + from + segmentBreak(window, std::size_t(nominal - from), m_codec);
}

TextSegments::Segment TextSegments::segmentOf(Offset lineStart, Offset lineEnd, std::size_t index) const
{
    Segment segment {lineStart, lineEnd, index, segmentStart(lineStart, lineEnd, index), lineEnd};
    // Only a line longer than the next nominal start is cut again; otherwise this segment runs to
    // the line's end.
    if ((index + 1) * segmentBytes < lineEnd - lineStart)
        segment.end = segmentStart(lineStart, lineEnd, index + 1);
    return segment;
}

TextSegments::Segment TextSegments::first() const
{
    return segmentOf(0, lineBreakFrom(0), 0);
}

std::optional<TextSegments::Segment> TextSegments::next(const Segment& segment) const
{
    if (segment.end < segment.lineEnd)
        return segmentOf(segment.lineStart, segment.lineEnd, segment.index + 1);
    if (segment.lineEnd >= size())
        return std::nullopt;
    // Past the two bytes of the CR LF.
    const Offset lineStart = segment.lineEnd + 2;
    return segmentOf(lineStart, lineBreakFrom(lineStart), 0);
}
