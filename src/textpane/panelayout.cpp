/*
 * Keeps the pane's laid-out text: a map from line number to LineLayout, whose segments are decoded
 * and shaped only when segment() first asks for them. m_rows holds each line's row count, updated
 * as segments are laid, and answers which line a row index falls in. Rows are addressed as RowPos
 * (line, segment, row in segment), and locate maps byte offsets to them. Each segment() call
 * stamps a clock, which trim uses to drop the least recently used segments. setFormat,
 * codecChanged and edited discard what no longer holds.
 */
#include "panelayout.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Laid-out segments kept: a few screens of short lines, or of a long line's segments, whose shaped
// glyphs take some tens of bytes a character.
constexpr std::size_t keptSegments = 400;
// A second budget, in decoded UTF-16 units over all kept segments, so a few long segments are
// trimmed even under the segment count.
constexpr qsizetype keptUnits = 256 * 1024;

}

PaneLayout::PaneLayout(const TextBuffer& buffer, const TextCodec& codec) : m_buffer(buffer), m_unitBytes(codec) {}

// A new font or width changes every row, so nothing laid out is kept.
void PaneLayout::setFormat(const LayoutFormat& format)
{
    m_format = format;
    clear();
}

void PaneLayout::clear()
{
    m_lines.clear();
    m_rows.clear();
}

// Unit byte counts depend on the codec, so they are forgotten before any line is laid again.
void PaneLayout::codecChanged()
{
    m_unitBytes.forget();
    clear();
}

void PaneLayout::edited(Offset firstLine, Offset removedLines, Offset insertedLines)
{
    std::vector<std::pair<Offset, LineLayout>> moved;
    for (auto it = m_lines.lower_bound(firstLine); it != m_lines.end();) {
        if (it->first > firstLine + removedLines)
            moved.emplace_back(it->first - removedLines + insertedLines, std::move(it->second));
        // Only lines before firstLine stay in the map, and every renumbered line is above
        // firstLine + insertedLines, so inserting at the end in ascending order keeps the map's
        // order.
        it = m_lines.erase(it);
    }
    for (auto& [line, layout] : moved) {
        layout.moveTo(m_buffer.offsetOfLine(line));
        m_lines.emplace_hint(m_lines.end(), line, std::move(layout));
    }
    m_rows.linesReplaced(firstLine, removedLines, insertedLines);
}

// The segments holding the old and the new composed text are both dropped, so each is laid again
// with or without it. A line never laid needs nothing.
void PaneLayout::setPreedit(const QString& text, Offset at)
{
    const auto drop = [this](Offset offset) {
        const Offset lineNumber = m_buffer.lineOfOffset(offset);
        const auto found = m_lines.find(lineNumber);
        if (found != m_lines.end())
            found->second.dropLaid(found->second.segmentOf(offset - m_buffer.offsetOfLine(lineNumber)));
    };
    if (!m_preedit.isEmpty())
        drop(m_preeditAt);
    m_preedit = text;
    m_preeditAt = at;
    if (!m_preedit.isEmpty())
        drop(m_preeditAt);
}

LineLayout& PaneLayout::line(Offset line)
{
    auto found = m_lines.find(line);
    if (found == m_lines.end()) {
        const Offset start = m_buffer.offsetOfLine(line);
        found = m_lines.try_emplace(line, m_buffer, m_unitBytes, start, m_buffer.lineEnd(line) - start).first;
    }
    return found->second;
}

LaidSegment& PaneLayout::segment(Offset lineNumber, std::size_t segment)
{
    LineLayout& layout = line(lineNumber);
    // Every access advances the clock, laid or not, and trim sorts by it.
    layout.touch(segment, ++m_clock);
    if (LaidSegment* laid = layout.laid(segment))
        return *laid;
    const Offset lineStart = m_buffer.offsetOfLine(lineNumber);
    const Offset from = lineStart + layout.segmentStart(segment);
    const Offset to = lineStart + layout.segmentEnd(segment);
    const std::string bytes = m_buffer.text(from, to);
    // Composed text at the cut between two segments goes to the later one, and at the line's end
    // to the last one: with segments 0..4096 and 4096..8192, preedit at 4096 goes into the second.
    const bool preeditHere = !m_preedit.isEmpty() && m_preeditAt >= from &&
                             (m_preeditAt < to || (m_preeditAt == to && segment + 1 == layout.segmentCount()));
    layout.setLaid(segment, std::make_unique<LaidSegment>(bytes, m_unitBytes.codec(), m_unitBytes, m_format,
                                                      preeditHere ? m_preedit : QString(),
                                                      preeditHere ? int(m_preeditAt - from) : -1));
    // The line's count changes from one row per unlaid segment to the rows now known.
    m_rows.set(lineNumber, layout.knownRows());
    return *layout.laid(segment);
}

PaneLayout::Offset PaneLayout::segmentStart(Offset lineNumber, std::size_t segment)
{
    return m_buffer.offsetOfLine(lineNumber) + line(lineNumber).segmentStart(segment);
}

// Unlaid segments count as one row each, so an index is exact only up to what has been laid.
PaneLayout::Offset PaneLayout::indexOf(RowPos row)
{
    Offset index = m_rows.rowsBefore(row.line);
    LineLayout& layout = line(row.line);
    for (std::size_t segment = 0; segment < row.segment && segment < layout.segmentCount(); ++segment)
        index += Offset(layout.rows(segment));
    return index + Offset(row.row);
}

RowPos PaneLayout::rowAtIndex(Offset index)
{
    const auto [lineNumber, rowInLine] = m_rows.lineAtRow(index, m_buffer.lineCount());
    LineLayout& layout = line(lineNumber);
    Offset rest = rowInLine;
    for (std::size_t segment = 0; segment < layout.segmentCount(); ++segment) {
        if (rest < Offset(layout.rows(segment)) || segment + 1 == layout.segmentCount())
            return valid({lineNumber, segment, int(rest)});
        rest -= Offset(layout.rows(segment));
    }
    return valid({lineNumber, 0, 0});
}

RowPos PaneLayout::valid(RowPos row)
{
    const Offset lines = m_buffer.lineCount();
    // A line past the text means its last row: the huge segment and row are clamped below.
    if (row.line >= lines)
        row = {lines - 1, ~std::size_t(0), 1 << 30};
    LineLayout& layout = line(row.line);
    row.segment = std::min(row.segment, layout.segmentCount() - 1);
    // Clamping lays the segment out, since its row count is unknown before.
    row.row = std::clamp(row.row, 0, segment(row.line, row.segment).rows() - 1);
    return row;
}

PaneLayout::Located PaneLayout::locate(Offset offset)
{
    offset = std::min(offset, m_buffer.size());
    const Offset lineNumber = m_buffer.lineOfOffset(offset);
    const Offset lineStart = m_buffer.offsetOfLine(lineNumber);
    LineLayout& layout = line(lineNumber);
    const std::size_t p = layout.segmentOf(offset - lineStart);
    LaidSegment& laid = segment(lineNumber, p);
    const Offset start = lineStart + layout.segmentStart(p);
    const int unit = laid.unitOf(offset - start);
    const QTextLine textLine = laid.layout().lineForTextPosition(laid.layoutPosition(unit));
    // A position that no QTextLine holds takes the segment's last row.
    return {{lineNumber, p, textLine.isValid() ? textLine.lineNumber() : laid.rows() - 1}, laid, start, unit};
}

std::optional<RowPos> PaneLayout::next(RowPos row)
{
    if (row.row + 1 < segment(row.line, row.segment).rows())
        return RowPos{row.line, row.segment, row.row + 1};
    if (row.segment + 1 < line(row.line).segmentCount())
        return RowPos{row.line, row.segment + 1, 0};
    if (row.line + 1 < m_buffer.lineCount())
        return RowPos{row.line + 1, 0, 0};
    return std::nullopt;
}

std::optional<RowPos> PaneLayout::previous(RowPos row)
{
    if (row.row > 0)
        return RowPos{row.line, row.segment, row.row - 1};
    if (row.segment > 0)
        return RowPos{row.line, row.segment - 1, segment(row.line, row.segment - 1).rows() - 1};
    if (row.line == 0)
        return std::nullopt;
    const std::size_t last = line(row.line - 1).segmentCount() - 1;
    return RowPos{row.line - 1, last, segment(row.line - 1, last).rows() - 1};
}

RowPos PaneLayout::lastRow()
{
    return valid({m_buffer.lineCount(), 0, 0});
}

RowPos PaneLayout::walk(RowPos row, int rows, bool* reached)
{
    // One row at a time, so each step lays out at most the next segment. If the text runs out
    // first, reached is false and the last row stepped to is returned.
    for (int i = 0; i < std::abs(rows); ++i) {
        const std::optional<RowPos> step = rows > 0 ? next(row) : previous(row);
        if (!step) {
            if (reached)
                *reached = false;
            return row;
        }
        row = *step;
    }
    if (reached)
        *reached = true;
    return row;
}

QTextLine PaneLayout::textLine(RowPos row)
{
    return segment(row.line, row.segment).layout().lineAt(row.row);
}

PaneLayout::Offset PaneLayout::offsetAt(RowPos row, qreal x)
{
    LaidSegment& laid = segment(row.line, row.segment);
    const QTextLine textLine = laid.layout().lineAt(row.row);
    int position = textLine.xToCursor(x, QTextLine::CursorBetweenCharacters);
    int unit = laid.unitOfLayoutPosition(position);
    // Never a place the caret cannot be: inside a grapheme or a surrogate pair.
    if (!laid.layout().isValidCursorPosition(laid.layoutPosition(unit)))
        unit = laid.unitOfLayoutPosition(laid.layout().previousCursorPosition(laid.layoutPosition(unit)));
    return segmentStart(row.line, row.segment) + laid.byteOf(unit);
}

int PaneLayout::layoutPosition(Offset offset)
{
    const Located at = locate(offset);
    return at.laid.layoutPosition(at.unit);
}

qreal PaneLayout::xOf(Offset offset, QTextLine::Edge edge)
{
    const Located at = locate(offset);
    return at.laid.layout().lineAt(at.row.row).cursorToX(at.laid.layoutPosition(at.unit), edge);
}

// Once either budget is exceeded, frees laid segments, keeping the most recently used. References
// from segment() and Located may point at what this drops, so none should be held across a call.
void PaneLayout::trim()
{
    std::vector<std::tuple<std::uint64_t, Offset, std::size_t>> laid;
    qsizetype units = 0;
    for (auto& [lineNumber, layout] : m_lines)
        for (std::size_t p = 0; p < layout.segmentCount(); ++p)
            if (const LaidSegment* segment = layout.laid(p)) {
                laid.emplace_back(layout.lastUse(p), lineNumber, p);
                units += segment->decoded().size();
            }
    if (laid.size() <= keptSegments && units <= keptUnits)
        return;
    // Newest first: what was used last is kept while the budget lasts.
    std::sort(laid.begin(), laid.end(), std::greater<>());
    std::size_t kept = 0;
    qsizetype keptSoFar = 0;
    for (const auto& [use, lineNumber, p] : laid) {
        LineLayout& layout = m_lines.at(lineNumber);
        const qsizetype size = layout.laid(p)->decoded().size();
        // A segment that does not fit is dropped, but the loop goes on, so a smaller, older one
        // may still be kept.
        if (kept < keptSegments && keptSoFar + size <= keptUnits) {
            ++kept;
            keptSoFar += size;
            continue;
        }
        // A line of one segment is cheap to cut again; a long line keeps what was measured of it.
        if (layout.segmentCount() == 1)
            m_lines.erase(lineNumber);
        else
            layout.dropLaid(p);
    }
}
