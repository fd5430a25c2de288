#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/textbuffer.h"
#include "core/textcodec.h"

// A snapshot of the text walked as the pane cuts it: line by line (bytes between two CR LF),
// each line in segments of about segmentBytes at the pane's own breaks. Nothing is copied but
// the segment asked for, so a text of any size costs a segment's bytes.
class TextSegments {
public:
    using Offset = TextBuffer::Offset;

    struct Segment {
        Offset lineStart = 0;
        Offset lineEnd = 0;       // where the line's CR LF is, or the text's end
        std::size_t index = 0;    // the segment's place in its line
        Offset start = 0;
        Offset end = 0;
    };

    TextSegments(TextBuffer::Snapshot text, const TextCodec& codec);

    Offset size() const { return m_text.size(); }
    Segment first() const;
    // The segment after `segment`, or nothing after the text's last.
    std::optional<Segment> next(const Segment& segment) const;
    std::string bytes(Offset from, Offset to) const;
    std::string bytes(const Segment& segment) const { return bytes(segment.start, segment.end); }

private:
    // Where the CR LF at or after `from` starts, or the text's end.
    Offset lineBreakFrom(Offset from) const;
    Segment segmentOf(Offset lineStart, Offset lineEnd, std::size_t index) const;
    Offset segmentStart(Offset lineStart, Offset lineEnd, std::size_t index) const;
    // The piece holding `offset`.
    std::size_t pieceOf(Offset offset) const;

    TextBuffer::Snapshot m_text;
    TextCodec m_codec;
    std::vector<Offset> m_pieceStarts;
};
