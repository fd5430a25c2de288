#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <QPointF>

class QFont;
class QPaintDevice;
class QPainter;
class TextCodec;

// The pane lays out a long line in segments of about segmentBytes, each one starting near a
// multiple of it (counted from the line's start) at the break segmentBreak finds there, so that
// no action shapes a whole long line. Anything that lays out text as the pane does cuts it so.
constexpr std::uint64_t segmentBytes = 4096;
// The bytes segmentBreak looks at: this many before the multiple, and these after it.
constexpr std::uint64_t segmentBreakWindow = 512;
constexpr std::uint64_t segmentBreakLookahead = 16;
// Where a segment starts in `bytes`, the line's bytes from segmentBreakWindow before the
// multiple (or the line's start) to segmentBreakLookahead after it (or the line's end); `at` is
// where the multiple falls in them.
std::size_t segmentBreak(std::string_view bytes, std::size_t at, const TextCodec& codec);

// Segments of a line laid out as the pane lays out its rows, for drawing them elsewhere (on a
// printer's page): decoded through the codec, each byte that is no character as the pane's box,
// wrapped at `width` in `font`, measured for `device`. One segment at a time, so that a text of
// any size costs one segment's layout.
class TextRows {
public:
    TextRows(const TextCodec& codec, const QFont& font, const QPaintDevice& device, double width);
    ~TextRows();
    TextRows(const TextRows&) = delete;
    TextRows& operator=(const TextRows&) = delete;

    int rowHeight() const;
    // Lays out `bytes`, one segment of a line (all of a short one); rows() and drawRow() then
    // answer for it.
    void layOut(std::string_view bytes);
    int rows() const;
    // Row `row` of the segment, its top left at `at`, in the painter's pen: boxes too.
    void drawRow(QPainter& painter, int row, QPointF at) const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
