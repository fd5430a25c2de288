/*
 * Turns keys and clicks into new cursors. A byte offset is found in its laid segment through
 * PaneLayout::locate. The segment's QTextLayout is asked in layout positions, and the answer goes
 * back to bytes through unitOfLayoutPosition and byteOf. Line breaks are crossed on bytes alone,
 * since a segment holds none. Vertical motions carry the goal x in an optional that rowsAway fills
 * and moved stores in the result.
 */
#include "panecursor.h"

#include <algorithm>

#include <QTextBoundaryFinder>

#include "panelayout.h"

namespace {

using Offset = TextBuffer::Offset;

bool isVertical(CursorMotion motion)
{
    return motion == CursorMotion::RowUp || motion == CursorMotion::RowDown || motion == CursorMotion::PageUp ||
           motion == CursorMotion::PageDown;
}

// `rows` rows away at the goal's x, which the first of a run of vertical motions takes from the
// caret; past the first or the last row, the text's start or end.
Offset rowsAway(PaneLayout& layout, Offset from, int rows, std::optional<qreal>& goal)
{
    // The goal is a reference, so filling it here lets moved keep it, and a run of Down holds the
    // first caret's x even across shorter rows.
    if (!goal)
        goal = layout.xOf(from);
    bool reached = false;
    const RowPos row = layout.walk(layout.rowOf(from), rows, &reached);
    // Running out of rows sends the caret to the text's very end or start: PageDown of 30 rows
    // with 10 rows left ends at the buffer's size, not at the goal x.
    if (!reached)
        return rows > 0 ? layout.buffer().size() : 0;
    return layout.offsetAt(row, *goal);
}

Offset rowStart(PaneLayout& layout, Offset from)
{
    const PaneLayout::Located at = layout.locate(from);
    // textStart is a layout position, which counts preedit text, so it is mapped back to a unit
    // before it becomes bytes.
    const QTextLine line = at.laid.layout().lineAt(at.row.row);
    return at.segmentStart + at.laid.byteOf(at.laid.unitOfLayoutPosition(line.textStart()));
}

Offset rowEnd(PaneLayout& layout, Offset from)
{
    const PaneLayout::Located at = layout.locate(from);
    const QTextLine line = at.laid.layout().lineAt(at.row.row);
    // The position just past the row may fall inside preedit text; unitOfLayoutPosition clamps it
    // back to the preedit's unit.
    int end = at.laid.unitOfLayoutPosition(line.textStart() + line.textLength());
    // A row that wraps at a space ends before it, or the caret would show on the next row.
    const bool lastRowOfLine = at.row.row + 1 == at.laid.rows() && at.row.segment + 1 == layout.line(at.row.line).segmentCount();
    if (!lastRowOfLine && end > 0 && at.laid.decoded().at(end - 1).isSpace())
        --end;
    return at.segmentStart + at.laid.byteOf(end);
}

Offset target(const PaneCursor& cursor, CursorMotion motion, PaneLayout& layout, int pageRows, std::optional<qreal>& goal)
{
    const Offset from = cursor.position();
    switch (motion) {
    case CursorMotion::NextCharacter:
        return nextPosition(layout, from, QTextLayout::SkipCharacters);
    case CursorMotion::PreviousCharacter:
        return previousPosition(layout, from, QTextLayout::SkipCharacters);
    case CursorMotion::NextWord:
        return nextPosition(layout, from, QTextLayout::SkipWords);
    case CursorMotion::PreviousWord:
        return previousPosition(layout, from, QTextLayout::SkipWords);
    case CursorMotion::RowStart:
        return rowStart(layout, from);
    case CursorMotion::RowEnd:
        return rowEnd(layout, from);
    case CursorMotion::RowUp:
        return rowsAway(layout, from, -1, goal);
    case CursorMotion::RowDown:
        return rowsAway(layout, from, 1, goal);
    case CursorMotion::PageUp:
        return rowsAway(layout, from, -pageRows, goal);
    case CursorMotion::PageDown:
        return rowsAway(layout, from, pageRows, goal);
    case CursorMotion::TextStart:
        return 0;
    case CursorMotion::TextEnd:
        return layout.buffer().size();
    }
    return from;
}

}

// Built with the two-offset constructor, so the goal and the double-clicked word return to their
// defaults; callers that need them add withGoal or withWord.
PaneCursor PaneCursor::movedTo(Offset position, MoveMode mode) const
{
    return PaneCursor(mode == MoveMode::KeepAnchor ? anchor() : position, position);
}

PaneCursor PaneCursor::withGoal(std::optional<qreal> goal) const
{
    PaneCursor cursor = *this;
    cursor.m_goal = goal;
    return cursor;
}

PaneCursor PaneCursor::withWord(ByteSpan word) const
{
    PaneCursor cursor = *this;
    cursor.m_word = word;
    return cursor;
}

// Only vertical motions pass the old goal in, and withGoal at the end stores whatever target left,
// so every other motion forgets it.
PaneCursor moved(const PaneCursor& cursor, CursorMotion motion, MoveMode mode, PaneLayout& layout, int pageRows)
{
    std::optional<qreal> goal = isVertical(motion) ? cursor.goal() : std::nullopt;
    Offset to;
    // Without Shift, Right on a selection lands on its end and Left on its start, without stepping
    // a character: selection 4..9 with Right gives a caret at 9.
    if (mode == MoveMode::MoveAnchor && !cursor.empty() && motion == CursorMotion::NextCharacter)
        to = cursor.end();
    else if (mode == MoveMode::MoveAnchor && !cursor.empty() && motion == CursorMotion::PreviousCharacter)
        to = cursor.start();
    else
        to = target(cursor, motion, layout, pageRows, goal);
    return cursor.movedTo(to, mode).withGoal(goal);
}

// On or past the line's end, the step crosses the whole break (CR LF included) to the next line's
// start. On the last line the caret stays.
Offset nextPosition(PaneLayout& layout, Offset from, QTextLayout::CursorMode mode)
{
    const TextBuffer& buffer = layout.buffer();
    const Offset line = buffer.lineOfOffset(from);
    if (from >= buffer.lineEnd(line))
        return line + 1 < buffer.lineCount() ? buffer.offsetOfLine(line + 1) : from;
    const PaneLayout::Located at = layout.locate(from);
    // nextCursorPosition counts preedit text, so the unit is converted to a layout position before
    // the call and back after it.
    const int next = at.laid.layout().nextCursorPosition(at.laid.layoutPosition(at.unit), mode);
    return at.segmentStart + at.laid.byteOf(at.laid.unitOfLayoutPosition(next));
}

Offset previousPosition(PaneLayout& layout, Offset from, QTextLayout::CursorMode mode)
{
    const TextBuffer& buffer = layout.buffer();
    const Offset line = buffer.lineOfOffset(from);
    const Offset lineStart = buffer.offsetOfLine(line);
    if (from == lineStart)
        return line > 0 ? buffer.lineEnd(line - 1) : from;
    LineLayout& lineLayout = layout.line(line);
    std::size_t segment = lineLayout.segmentOf(from - lineStart);
    // At the cut between two segments of a long line, the step back is in the segment before it.
    if (segment > 0 && lineStart + lineLayout.segmentStart(segment) == from)
        --segment;
    LaidSegment& laid = layout.segment(line, segment);
    const Offset segmentStart = layout.segmentStart(line, segment);
    // After the step back, from minus segmentStart equals the segment's byte count, and unitOf
    // gives the segment's size, its last caret position.
    const int position = laid.layoutPosition(laid.unitOf(from - segmentStart));
    const int previous = laid.layout().previousCursorPosition(position, mode);
    return segmentStart + laid.byteOf(laid.unitOfLayoutPosition(previous));
}

Offset snapped(PaneLayout& layout, Offset offset)
{
    const TextBuffer& buffer = layout.buffer();
    offset = std::min(offset, buffer.size());
    // An offset between CR and LF moves back onto the CR: with CR at 6 and LF at 7, offset 7
    // becomes 6.
    if (offset > 0 && offset < buffer.size() && buffer.byteAt(offset - 1) == '\r' && buffer.byteAt(offset) == '\n')
        --offset;
    const PaneLayout::Located at = layout.locate(offset);
    int unit = at.unit;
    // A position inside a grapheme goes back to the grapheme's start, as the layout's own cursor
    // positions give it.
    if (!at.laid.layout().isValidCursorPosition(at.laid.layoutPosition(unit)))
        unit = at.laid.unitOfLayoutPosition(at.laid.layout().previousCursorPosition(at.laid.layoutPosition(unit)));
    return at.segmentStart + at.laid.byteOf(unit);
}

ByteSpan wordAt(PaneLayout& layout, Offset offset)
{
    // Boundaries are found in one segment's decoded text, so a word never spans two segments of a
    // long line.
    const PaneLayout::Located at = layout.locate(offset);
    const QString& text = at.laid.decoded();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.unit);
    qsizetype start = at.unit;
    // Inside a word, or at the text's end, the word is the one before; at a boundary it is the one
    // starting there. In "foo bar", unit 5 gives 4..7, unit 3 gives the space 3..4, and unit 7
    // gives 4..7.
    if (!words.isAtBoundary() || at.unit == text.size())
        start = words.toPreviousBoundary();
    words.setPosition(std::max<qsizetype>(0, start));
    qsizetype end = words.toNextBoundary();
    if (end < 0)
        end = text.size();
    return {at.segmentStart + at.laid.byteOf(int(std::max<qsizetype>(0, start))), at.segmentStart + at.laid.byteOf(int(end))};
}

ByteSpan rowAt(PaneLayout& layout, Offset offset)
{
    return {rowStart(layout, offset), rowEnd(layout, offset)};
}

PaneCursor draggedByWords(const PaneCursor& cursor, PaneLayout& layout, Offset offset)
{
    const ByteSpan pointed = wordAt(layout, offset);
    const ByteSpan word = cursor.word();
    // With the pointer before the word, the anchor is the word's end and the caret the pointed
    // word's start. Otherwise the anchor is the word's start and the caret the further end. The
    // double-clicked word stays selected either way: word 10..15 with the pointer in 2..6 gives
    // 15..2.
    const PaneCursor dragged = offset < word.from ? PaneCursor(word.to, pointed.from)
                                                  : PaneCursor(word.from, std::max(pointed.to, word.to));
    // The constructor forgets the word, so it is put back for the next drag step.
    return dragged.withWord(word);
}
