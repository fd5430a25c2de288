#pragma once

#include <optional>
#include <string>

#include <Qt>

#include "core/textbuffer.h"

class QMimeData;

// What a drop of text on the pane does: the one edit it makes, so that it is one undo step,
// and the dropped text selected where it landed.
struct TextDrop {
    TextBuffer::Offset from = 0;   // the span replaced
    TextBuffer::Offset to = 0;
    std::string bytes;             // what replaces it
    TextBuffer::Offset selectionStart = 0;
    TextBuffer::Offset selectionEnd = 0;
};

// Whether the pane takes the data as text: a list of files is not, the window opens those.
bool isDroppedText(const QMimeData* data);

// The action of a drag over the pane: the pane's own selection moves, or is copied with Ctrl
// held, as in Qt's text fields; another program's text is taken as that program offers it, a
// copy where it may be. A text with a character the pane's set cannot hold (`held` false) is
// answered as a copy, never a move: its drop is refused with a note, and a program whose text
// it is learns the action from this answer, not from the drop, so that a move would take the
// text from it.
Qt::DropAction textDropAction(bool fromThisPane, bool held, Qt::KeyboardModifiers modifiers,
                              Qt::DropActions possible, Qt::DropAction proposed);

// Bytes inserted at `at`.
TextDrop insertedAt(TextBuffer::Offset at, std::string bytes);

// The selection [from, to) moved to `at`: the span from the selection to the drop point
// rewritten in one edit. Nothing when `at` is within the selection, where the text stays.
std::optional<TextDrop> movedTo(const TextBuffer& buffer, TextBuffer::Offset from, TextBuffer::Offset to,
                                TextBuffer::Offset at);
