/*
 * Exposes a TextPane to Qt's accessibility framework, where every offset given or returned is a
 * UTF-16 unit of the decoded text; m_map turns each one into a byte offset of the pane's buffer
 * before the pane is asked or changed. Questions by character, word or sentence run
 * QTextBoundaryFinder over a stretch of decoded text around the byte, kept in m_window until an
 * edit or replacement clears it. Edits are made through the pane's own selection, delete and
 * insert calls. The pane's signals drive textEdited, textReplaced, cursorMoved and
 * selectionChanged, which bring m_map up to date first and post Qt accessibility events only while
 * accessibility is active.
 */
#include "textpaneaccessible.h"
#include "document/utf16units.h"
#include "textpane/textpaneaccessibility.h"

#include <algorithm>
#include <limits>

#include <QTextBoundaryFinder>

#include "core/linebreaks.h"
#include "showableunits.h"
#include "core/textcodec.h"
#include "document/unheldcharacter.h"
#include "textpane/textpane.h"

namespace {

using Offset = TextUnitMap::Offset;

// Around a position in a longer line, questions by character, word or sentence decode this
// many bytes on either side.
constexpr Offset windowReach = 8 * 1024;

// Edits and replacements larger than this are not told with their text: the bus that carries
// the events takes no message above 128 MB, and no one listens to megabytes read out.
constexpr Offset eventTextLimit = 1024 * 1024;

// The units are copied into a QString and passed through makeShowable in place with their size.
// The length cannot change, so unit offsets from m_map still index the returned text.
QString shown(const std::u16string& units)
{
    QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    makeShowable(reinterpret_cast<char16_t*>(text.data()), std::size_t(text.size()));
    return text;
}

// Qt's interface takes int offsets, so counts are clamped from above; a count of 3,000,000,000
// units is reported as 2147483647.
int toInt(Offset units) { return int(std::min<Offset>(units, std::numeric_limits<int>::max())); }

// Only word and sentence have their own finder type. CharBoundary falls to grapheme clusters, so
// one character may span several units, such as a surrogate pair or a base letter with a combining
// mark.
QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return QTextBoundaryFinder::Grapheme;
    }
}

// Qt asks each installed factory by class name. Returning null for other names leaves those
// objects to other factories or Qt's defaults. Because the name must match exactly, a subclass of
// TextPane, which reports its own class name, is not handled here.
QAccessibleInterface* textPaneFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(TextPane::staticMetaObject.className()))
        return nullptr;
    auto* pane = qobject_cast<TextPane*>(object);
    return pane ? new TextPaneAccessible(pane) : nullptr;
}

}

// Every connection uses m_connections as its context object. Qt drops them when that object is
// deleted along with this interface, so no lambda runs with a dangling this.
TextPaneAccessible::TextPaneAccessible(TextPane* pane)
    : QAccessibleWidget(pane, QAccessible::EditableText), m_map(pane->buffer(), pane->codec()),
      m_connections(std::make_unique<QObject>())
{
    QObject* context = m_connections.get();
    QObject::connect(pane, &TextPane::textEdited, context,
                     [this](Offset at, Offset removed, Offset inserted) { textEdited(at, removed, inserted); });
    QObject::connect(pane, &TextPane::textReplaced, context, [this] { textReplaced(); });
    // Read in another set, the same bytes are other characters.
    QObject::connect(pane, &TextPane::codecChanged, context, [this] { textReplaced(); });
    QObject::connect(pane, &TextPane::cursorPositionChanged, context, [this] { cursorMoved(); });
    QObject::connect(pane, &TextPane::selectionChanged, context, [this] { selectionChanged(); });
}

TextPaneAccessible::~TextPaneAccessible() = default;

// widget() is the pane passed to the constructor, so the static cast holds.
TextPane& TextPaneAccessible::pane() const { return *static_cast<TextPane*>(widget()); }

// Clients reach the text and editable-text interfaces only through this cast; without these
// branches they would see a plain widget.
void* TextPaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextPaneAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// Negative offsets from clients are taken as 0. An offset at or past the total is mapped by m_map
// to the buffer's size.
Offset TextPaneAccessible::byteOf(int offset) const { return m_map.byteOf(Offset(std::max(offset, 0))); }

// Text from a client becomes bytes in the pane's character set, with its line breaks passed
// through normaliseLineBreaks before insertion.
std::string TextPaneAccessible::encode(const QString& text) const
{
    const std::u16string_view units = utf16Units(text);
    return normaliseLineBreaks(pane().codec().encode(units));
}

// --- Selection and caret

void TextPaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    // Only selection 0 can exist. Any other index, or no selection at all, reports the empty span
    // 0..0.
    if (selectionIndex != 0 || !pane().hasSelection())
        return;
    // Each byte end is counted into units with unitsBefore, which decodes from the start of that
    // end's chunk.
    const auto [from, to] = pane().selection().span();
    *startOffset = toInt(m_map.unitsBefore(from));
    *endOffset = toInt(m_map.unitsBefore(to));
}

int TextPaneAccessible::selectionCount() const { return pane().hasSelection() ? 1 : 0; }

// A second selection cannot exist, so adding one replaces selection 0.
void TextPaneAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TextPaneAccessible::removeSelection(int selectionIndex)
{
    // Removing the selection collapses it onto the caret, so the caret stays where it is.
    if (selectionIndex == 0)
        pane().setSelection(pane().cursorPosition(), pane().cursorPosition());
}

void TextPaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        pane().setSelection(byteOf(startOffset), byteOf(endOffset));
}

int TextPaneAccessible::cursorPosition() const { return toInt(m_map.unitsBefore(pane().cursorPosition())); }

// The caret is moved by setting an empty selection at the byte.
void TextPaneAccessible::setCursorPosition(int position)
{
    const Offset byte = byteOf(position);
    pane().setSelection(byte, byte);
}

// --- Text

int TextPaneAccessible::characterCount() const { return toInt(m_map.units()); }

QString TextPaneAccessible::text(int startOffset, int endOffset) const
{
    // An empty or reversed range returns an empty string without decoding anything.
    if (endOffset <= startOffset)
        return QString();
    return shown(m_map.decode(byteOf(startOffset), byteOf(endOffset)));
}

// The cached window is reused while the byte lies inside it; a byte at the buffer's very end
// counts as inside only when the window reaches that end. Otherwise the window becomes the byte's
// whole line, trimmed for a long line to about windowReach bytes on each side. For example, byte
// 100000 in a line running from 0 to 200000 gets a window starting at or before 91808 and ending
// at or after 108192.
const TextPaneAccessible::Window& TextPaneAccessible::windowAround(Offset byte) const
{
    const TextBuffer& buffer = pane().buffer();
    if (m_window && m_window->firstByte <= byte && (byte < m_window->endByte || m_window->endByte == buffer.size()))
        return *m_window;

    const Offset line = buffer.lineOfOffset(byte);
    Offset from = buffer.offsetOfLine(line);
    Offset to = buffer.offsetOfLine(line + 1);
    // The start moves only when the line begins beyond reach; cutAtOrBefore steps back to an ASCII
    // byte but never past the line's start.
    if (byte > from + windowReach)
        from = m_map.cutAtOrBefore(byte - windowReach, from);
    if (to > byte + windowReach)
        to = m_map.cutAtOrAfter(byte + windowReach, to);
    // firstUnit counts the units before the window, so a unit offset minus firstUnit indexes
    // window.text.
    m_window = Window{from, to, m_map.unitsBefore(from), shown(m_map.decode(from, to))};
    return *m_window;
}

// Offsets past the end are clamped to the total. Line and paragraph both return the whole buffer
// line holding the offset, and NoBoundary returns the whole text. Characters, words and sentences
// are found within the window.
TextPaneAccessible::Segment TextPaneAccessible::segmentAt(Offset offset, QAccessible::TextBoundaryType type) const
{
    const Offset total = m_map.units();
    offset = std::min(offset, total);
    const TextBuffer& buffer = pane().buffer();
    switch (type) {
    case QAccessible::NoBoundary:
        return {0, total};
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        const Offset line = buffer.lineOfOffset(m_map.byteOf(offset));
        return {m_map.unitsBefore(buffer.offsetOfLine(line)), m_map.unitsBefore(buffer.offsetOfLine(line + 1))};
    }
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    const Window& window = windowAround(m_map.byteOf(offset));
    QTextBoundaryFinder finder(finderType(type), window.text);
    const auto position = qsizetype(offset - window.firstUnit);
    finder.setPosition(position);
    // Off a boundary, the segment starts at the previous one. toPreviousBoundary gives -1 when
    // there is none, and max turns that into 0, the window's start. For example, at position 7 in
    // "hello world" a word starts at 6.
    const qsizetype start = finder.isAtBoundary() ? position : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    finder.setPosition(start);
    // At the window's end there is no next segment, so the span is empty; a -1 from toNextBoundary
    // is taken below as the window's end. In the example above, the word runs from 6 to 11.
    const qsizetype end = start < window.text.size() ? finder.toNextBoundary() : start;
    return {window.firstUnit + Offset(start), window.firstUnit + Offset(end < 0 ? window.text.size() : end)};
}

// Both out-parameters are set before decoding, so callers get the span even when its text is
// empty.
QString TextPaneAccessible::segmentText(Segment segment, int* startOffset, int* endOffset) const
{
    *startOffset = toInt(segment.start);
    *endOffset = toInt(segment.end);
    return text(*startOffset, *endOffset);
}

QString TextPaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    return segmentText(segmentAt(Offset(std::max(offset, 0)), boundaryType), startOffset, endOffset);
}

QString TextPaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    // The segment before is the one holding the unit just before this segment's start. If this
    // segment starts at 0 there is none, and the empty span 0..0 is returned.
    const Segment at = segmentAt(Offset(std::max(offset, 0)), boundaryType);
    if (at.start == 0)
        return segmentText({0, 0}, startOffset, endOffset);
    return segmentText(segmentAt(at.start - 1, boundaryType), startOffset, endOffset);
}

QString TextPaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    const Segment at = segmentAt(Offset(std::max(offset, 0)), boundaryType);
    // When the segment reaches the end, an empty span at that end is returned instead of a
    // following segment.
    if (at.end >= m_map.units())
        return segmentText({at.end, at.end}, startOffset, endOffset);
    return segmentText(segmentAt(at.end, boundaryType), startOffset, endOffset);
}

QString TextPaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and one colour throughout: no run has attributes of its own.
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}

// --- Geometry

QRect TextPaneAccessible::characterRect(int offset) const
{
    // The pane gives the rectangle in viewport coordinates; the corner is mapped to screen
    // coordinates for the client.
    const QRect rect = pane().characterRect(byteOf(offset));
    return QRect(pane().viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextPaneAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = pane().viewport()->mapFromGlobal(point);
    // A point outside the viewport returns -1, meaning no character is there.
    if (!pane().viewport()->rect().contains(local))
        return -1;
    return toInt(m_map.unitsBefore(pane().offsetAt(local)));
}

void TextPaneAccessible::scrollToSubstring(int startIndex, int)
{
    // The pane keeps its caret in view.
    setCursorPosition(startIndex);
}

// --- Editing, through the pane so that each edit is one undo step

void TextPaneAccessible::deleteText(int startOffset, int endOffset)
{
    // Deleting selects the span and deletes the selection as one pane edit; whatever was selected
    // before is replaced.
    pane().setSelection(byteOf(startOffset), byteOf(endOffset));
    pane().deleteSelection();
}

void TextPaneAccessible::insertText(int offset, const QString& text)
{
    // An insert is a replacement of an empty span, so it shares the refusal of characters the set
    // cannot hold.
    replaceText(offset, offset, text);
}

// A character the text's set cannot hold is refused as a typed one is: nothing changes, and
// the note by the caret names it.
void TextPaneAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    const std::u16string_view units = utf16Units(text);
    // The whole text is checked first, so a refused change leaves both the text and the selection
    // as they were.
    if (const std::optional<char32_t> unheld = pane().codec().firstUnheld(units)) {
        pane().showNote(unheldCharacterNote(*unheld, pane().codec().charsetName()));
        return;
    }
    pane().setSelection(byteOf(startOffset), byteOf(endOffset));
    // An empty replacement deletes the span. Otherwise the encoded bytes are inserted with the
    // span selected.
    if (text.isEmpty())
        pane().deleteSelection();
    else
        pane().insertBytes(encode(text));
}

// --- Events

void TextPaneAccessible::textEdited(Offset at, Offset removed, Offset inserted)
{
    // The window is dropped and the map is updated even while accessibility is off, because later
    // questions rely on both being current.
    m_window.reset();
    std::optional<TextUnitMap::UnitEdit> edit = m_map.edited(at, removed, inserted);
    if (!QAccessible::isActive())
        return;
    if (!edit) {
        // Nothing was asked before: the units removed were never counted.
        const Offset first = m_map.unitsBefore(at);
        // The edit is then reported as a pure insertion of the units now between at and at +
        // inserted.
        edit = TextUnitMap::UnitEdit{first, 0, m_map.unitsBefore(at + inserted) - first};
    }
    // The limit is counted in units. Beyond it, no event is sent at all.
    if (edit->removed + edit->inserted > eventTextLimit)
        return;
    const int position = toInt(edit->at);
    // The removed text is gone; as Qt's own text fields do, spaces stand for it.
    const QString removedText(qsizetype(edit->removed), u' ');
    const QString insertedText = text(position, toInt(edit->at + edit->inserted));
    // No removed units means an insert event, no inserted units a remove event, and both an
    // update. Typing one letter over a two-letter selection, for example, gives removed 2 and
    // inserted 1, which is an update.
    if (edit->removed == 0) {
        QAccessibleTextInsertEvent event(widget(), position, insertedText);
        QAccessible::updateAccessibility(&event);
    } else if (edit->inserted == 0) {
        QAccessibleTextRemoveEvent event(widget(), position, removedText);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(widget(), position, removedText, insertedText);
        QAccessible::updateAccessibility(&event);
    }
}

void TextPaneAccessible::textReplaced()
{
    // The old length is read before the reset, and only if it was counted, so a replacement before
    // any question never counts the old text.
    const Offset before = m_map.counted() ? m_map.units() : 0;
    m_map.reset();
    m_window.reset();
    if (!QAccessible::isActive())
        return;
    // The new text is counted only here, while a client may ask. It is reported as an update from
    // `before` spaces to the whole new text.
    const Offset after = m_map.units();
    if (before + after > eventTextLimit)
        return;
    QAccessibleTextUpdateEvent event(widget(), 0, QString(qsizetype(before), u' '), text(0, toInt(after)));
    QAccessible::updateAccessibility(&event);
}

void TextPaneAccessible::cursorMoved()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent event(widget(), cursorPosition());
    QAccessible::updateAccessibility(&event);
}

void TextPaneAccessible::selectionChanged()
{
    if (!QAccessible::isActive())
        return;
    const auto [from, to] = pane().selection().span();
    // Both selection ends and the caret are reported in units.
    QAccessibleTextSelectionEvent event(widget(), toInt(m_map.unitsBefore(from)), toInt(m_map.unitsBefore(to)));
    event.setCursorPosition(cursorPosition());
    QAccessible::updateAccessibility(&event);
}

void installTextPaneAccessibility()
{
    // Qt consults the registered factory whenever it needs an interface for an object.
    QAccessible::installFactory(textPaneFactory);
}
