#pragma once

#include <optional>

#include <QTextLayout>

#include "core/textbuffer.h"

class PaneLayout;

// What a motion does with the selection's other end: brings it along, so that nothing stays
// selected, or leaves it where it is, as Shift and a drag do.
enum class MoveMode { MoveAnchor, KeepAnchor };

// Where a key sends the caret. Rows are the pane's rows on screen, not the text's lines.
enum class CursorMotion {
    NextCharacter, PreviousCharacter, NextWord, PreviousWord, RowStart, RowEnd,
    RowUp, RowDown, PageUp, PageDown, TextStart, TextEnd
};

// The pane's caret and selection: the selection's two ends; the column Up, Down, PgUp and PgDn
// keep while they go on (the goal); and, after a double click, the word a drag by words grows
// from. A motion makes a new cursor out of an old one and the layout, so motion is tested
// against a layout alone; the pane only shows the cursor it is given.
class PaneCursor {
public:
    using Offset = TextBuffer::Offset;

    PaneCursor() = default;
    PaneCursor(Offset anchor, Offset position) : m_selection{anchor, position} {}

    Offset anchor() const { return m_selection.anchor; }
    Offset position() const { return m_selection.position; }
    const TextSelection& selection() const { return m_selection; }
    Offset start() const { return m_selection.start(); }
    Offset end() const { return m_selection.end(); }
    bool empty() const { return m_selection.empty(); }
    ByteSpan span() const { return m_selection.span(); }

    // The caret at `position`, the anchor brought along or kept; the goal is forgotten, since
    // the caret went somewhere other than a row up or down.
    PaneCursor movedTo(Offset position, MoveMode mode) const;

    // The x the vertical motions keep, or none before the first of them.
    std::optional<qreal> goal() const { return m_goal; }
    PaneCursor withGoal(std::optional<qreal> goal) const;

    // The word a double click selected, which a drag by words keeps selected.
    ByteSpan word() const { return m_word; }
    PaneCursor withWord(ByteSpan word) const;

    friend bool operator==(const PaneCursor&, const PaneCursor&) = default;

private:
    TextSelection m_selection;
    std::optional<qreal> m_goal;
    ByteSpan m_word;
};

// `cursor` moved by `motion`, a page being `pageRows` rows. Without KeepAnchor, Left and Right
// first collapse a selection to its side. The vertical motions keep the goal, the others forget it.
PaneCursor moved(const PaneCursor& cursor, CursorMotion motion, MoveMode mode, PaneLayout& layout, int pageRows);

// The caret's positions next to `from`: the next or previous grapheme (or word start, with
// SkipWords) on its line, or the other side of a line break.
TextBuffer::Offset nextPosition(PaneLayout& layout, TextBuffer::Offset from, QTextLayout::CursorMode mode);
TextBuffer::Offset previousPosition(PaneLayout& layout, TextBuffer::Offset from, QTextLayout::CursorMode mode);

// Where a caret at `offset` stands: never between a line break's CR and LF, nor inside a
// character or a grapheme, but back where it starts.
TextBuffer::Offset snapped(PaneLayout& layout, TextBuffer::Offset offset);

// The word at `offset` (a double click), and the row on screen that holds it (a triple click).
ByteSpan wordAt(PaneLayout& layout, TextBuffer::Offset offset);
ByteSpan rowAt(PaneLayout& layout, TextBuffer::Offset offset);

// The cursor a drag by words makes with the pointer at `offset`: the double-clicked word and
// every word up to the pointer's, the anchor at the word's far side.
PaneCursor draggedByWords(const PaneCursor& cursor, PaneLayout& layout, TextBuffer::Offset offset);
