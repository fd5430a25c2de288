#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>

#include <QString>
#include <QTextLine>

#include "linelayout.h"
#include "rowcounts.h"
#include "core/textbuffer.h"

class TextCodec;

// A row on screen: a row of a segment of a line.
struct RowPos {
    std::uint64_t line = 0;
    std::size_t segment = 0;
    int row = 0;
    friend auto operator<=>(const RowPos&, const RowPos&) = default;
};

// The text pane's geometry: the lines it has cut into segments and laid out (the rows around what
// is shown, a small cache), and the rows of every line as far as measured. Everything here costs
// what the rows asked for cost, never the whole text: the buffer's line lookups are logarithmic.
class PaneLayout {
public:
    using Offset = TextBuffer::Offset;

    PaneLayout(const TextBuffer& buffer, const TextCodec& codec);

    const TextBuffer& buffer() const { return m_buffer; }

    // Forgets every layout.
    void setFormat(const LayoutFormat& format);
    const LayoutFormat& format() const { return m_format; }
    void clear();
    // The codec reads the bytes in another set now: every layout and measure goes.
    void codecChanged();
    // An edit replaced lines first..first+removedLines by first..first+insertedLines; the lines
    // after them keep their layouts under their new numbers.
    void edited(Offset firstLine, Offset removedLines, Offset insertedLines);
    // Text being composed by an input method, shown at `at` (empty: none).
    void setPreedit(const QString& text, Offset at);

    LineLayout& line(Offset line);
    // The segment decoded and laid out.
    LaidSegment& segment(Offset line, std::size_t segment);
    Offset segmentStart(Offset line, std::size_t segment);

    Offset indexOf(RowPos row);
    RowPos rowAtIndex(Offset index);

    // Where the byte at `offset` (clamped to the text) is laid out: the row that shows it, the
    // laid segment that holds it, where that segment starts, and the segment's unit it falls in.
    struct Located {
        RowPos row;
        LaidSegment& laid;
        Offset segmentStart;
        int unit;
    };
    Located locate(Offset offset);
    // The row that shows the byte at `offset`.
    RowPos rowOf(Offset offset) { return locate(offset).row; }
    std::optional<RowPos> next(RowPos row);
    std::optional<RowPos> previous(RowPos row);
    RowPos lastRow();
    // The row `rows` rows below (above, when negative), or the last (first) one on the way;
    // `reached` tells whether the walk went all the way.
    RowPos walk(RowPos row, int rows, bool* reached = nullptr);
    // A row in range after an edit or a new width.
    RowPos valid(RowPos row);

    QTextLine textLine(RowPos row);
    // The offset nearest to `x` on the row, and the x of an offset on its row.
    Offset offsetAt(RowPos row, qreal x);
    qreal xOf(Offset offset, QTextLine::Edge edge = QTextLine::Leading);
    // The unit of the segment's layout where `offset` is.
    int layoutPosition(Offset offset);

    // Lets go of the layouts used longest ago.
    void trim();

private:
    const TextBuffer& m_buffer;
    UnitBytes m_unitBytes;
    LayoutFormat m_format;
    RowCounts m_rows;
    std::map<Offset, LineLayout> m_lines;
    std::uint64_t m_clock = 0;
    QString m_preedit;
    Offset m_preeditAt = 0;
};
