#pragma once

#include <cstdint>
#include <map>
#include <utility>

// How many rows each line of the text takes on screen, as far as the pane has measured: a line
// counts as one row until it is laid out, so only the lines that wrap to more are kept. The
// vertical scroll bar counts these rows.
class RowCounts {
public:
    using Line = std::uint64_t;

    Line rows(Line line) const;
    void set(Line line, Line rows);
    void clear() { m_wrapped.clear(); m_extra = 0; }

    // The rows above `line`.
    Line rowsBefore(Line line) const;
    // The line that holds `row`, and the row's place in that line; past the end, the last row of
    // the last line.
    std::pair<Line, Line> lineAtRow(Line row, Line lineCount) const;

    // Lines first..first+removed were replaced by first..first+inserted: what was known of them
    // is forgotten and the lines after them move.
    void linesReplaced(Line first, Line removed, Line inserted);

private:
    std::map<Line, Line> m_wrapped;   // line -> rows, only for lines of more than one row
    Line m_extra = 0;                 // the sum of (rows - 1) over m_wrapped
};
