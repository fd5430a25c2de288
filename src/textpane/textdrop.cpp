/*
 * Decides a drop of text on the pane without touching the pane: whether the data counts as text,
 * which action to answer, and the one edit, span plus selection, that an insertion or a move
 * within the buffer makes.
 */
#include "textdrop.h"

#include <QMimeData>

#include "textclipboard.h"

bool isDroppedText(const QMimeData* data)
{
    return data && !data->hasUrls() && clipboardHasText(data);
}

Qt::DropAction textDropAction(bool fromThisPane, bool held, Qt::KeyboardModifiers modifiers,
                              Qt::DropActions possible, Qt::DropAction proposed)
{
    if (fromThisPane)
        return modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
    if (!held)
        return possible & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
    // Text from elsewhere keeps the proposed action when the source also allows it; otherwise
    // copy, then move.
    if ((proposed == Qt::CopyAction || proposed == Qt::MoveAction) && (possible & proposed))
        return proposed;
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::MoveAction)
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

TextDrop insertedAt(TextBuffer::Offset at, std::string bytes)
{
    const TextBuffer::Offset size = bytes.size();
    return {at, at, std::move(bytes), at, at + size};
}

std::optional<TextDrop> movedTo(const TextBuffer& buffer, TextBuffer::Offset from, TextBuffer::Offset to,
                                TextBuffer::Offset at)
{
    // A drop at `to`, just after the selection, counts as within it.
    if (at >= from && at <= to)
        return std::nullopt;
    const std::string moved = buffer.text(from, to);
    const TextBuffer::Offset size = moved.size();
    // Selection [10,14) dropped at 4 rewrites [4,14) as the four moved bytes then bytes 4..10,
    // selecting [4,8).
    if (at < from)
        return TextDrop{at, to, moved + buffer.text(at, from), at, at + size};
    // Selection [10,14) dropped at 20 rewrites [10,20) as bytes 14..20 then the moved four,
    // selecting [16,20).
    return TextDrop{from, at, buffer.text(to, at) + moved, at - size, at};
}
