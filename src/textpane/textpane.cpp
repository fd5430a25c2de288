/*
 * Implements the text pane, a scroll area that shows and edits a byte buffer through a codec. Its
 * helpers (layout, caret blink, zoom, top row, cursor) live in one heap-held Parts object that
 * reference members point into. Edits funnel through edit() or afterHistoryStep(), which tell the
 * layout which lines changed, then move the caret, emit signals and scroll. The top row is kept as
 * a RowPos and mirrored into the scroll bar's index under a guard against feedback; painting walks
 * segments from it until the viewport is full. Clipboard, drag and drop and input methods all turn
 * text into bytes through the codec, refusing characters it cannot hold.
 */
#include "textpane/textpane.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include "document/backgroundload.h"
#include "document/utf16units.h"
#include "caretblink.h"
#include "caretnote.h"
#include "panecursor.h"
#include "panelayout.h"
#include "panezoom.h"
#include "core/effectstext.h"
#include "bytebox.h"
#include "charactersetmenu.h"
#include "textclipboard.h"
#include "textdrop.h"
#include "textpanemenu.h"
#include "typedtext.h"
#include "document/unheldcharacter.h"

namespace {

// Space between the pane's edges and its text, as Qt's text documents keep.
constexpr int margin = 4;
// The matches the search marks: olive under the red text, apart from the selection's colour.
constexpr QRgb foundBackground = qRgb(0x80, 0x80, 0x00);
// How often a drag past the pane's edge scrolls it by a row.
constexpr int autoScrollMs = 50;

// QFile::encodeName turns the path into the file system's 8-bit encoding for the std::string
// overload.
std::string fileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Ctrl++ (or Ctrl+=, the same key unshifted), Ctrl+- and Ctrl+0, on the main keys or the keypad.
bool isZoomKey(const QKeyEvent& event)
{
    // The keypad modifier is dropped so the keypad's plus, minus and zero act as the main keys do.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    // Plus often needs Shift on the main keys, so Ctrl+Shift+Plus counts too.
    if (key == Qt::Key_Plus)
        return modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    return modifiers == Qt::ControlModifier && (key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_0);
}

}

TextPane::TextPane(QWidget* parent) : TextPane(TextCodec::forLocale(), parent) {}

// Built from the buffer and codec before the pane's reference members, which the initialiser list
// binds to its parts.
struct TextPane::Parts {
    Parts(const TextBuffer& buffer, const TextCodec& codec) : layout(buffer, codec) {}

    PaneLayout layout;
    CaretBlink blink;
    PaneZoom zoom;
    RowPos top;
    PaneCursor cursor;
};

TextPane::TextPane(TextCodec codec, QWidget* parent)
    : QAbstractScrollArea(parent), m_codec(std::move(codec)), m_parts(std::make_unique<Parts>(m_buffer, m_codec)),
      m_layout(m_parts->layout), m_blink(m_parts->blink), m_zoom(m_parts->zoom), m_top(m_parts->top),
      m_cursor(m_parts->cursor),
      m_note(new CaretNote(viewport()))
{
    setFrameShape(QFrame::NoFrame);
    // An always-shown bar keeps the viewport's width, which the layout wraps to, from changing as
    // the text grows past a screen; lines wrap, so no horizontal bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without key compression each key press arrives as its own event.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(tr("text pane"));
    // The blink repaints only the caret's rectangle, two pixels wider on each side.
    connect(&m_blink, &CaretBlink::changed, this, [this] { viewport()->update(cursorRect().adjusted(-2, 0, 2, 0)); });
    // Builds the first layout format from the font and viewport before anything is painted.
    relayout();
}

TextPane::~TextPane() = default;

TextPane::Offset TextPane::cursorPosition() const
{
    return m_cursor.position();
}

TextPane::Offset TextPane::anchorPosition() const
{
    return m_cursor.anchor();
}

TextSelection TextPane::selection() const
{
    return m_cursor.selection();
}

bool TextPane::hasSelection() const
{
    return !m_cursor.empty();
}

bool TextPane::caretBlinking() const
{
    return m_blink.blinking();
}

bool TextPane::caretShown() const
{
    return m_blink.visible();
}

// --- Text as a whole

void TextPane::setText(const QString& text)
{
    // Encodes through the current codec and replaces the whole buffer, caret and layout included.
    takeLoaded(TextBuffer::fromBytes(m_codec.encode(utf16Units(text))));
    m_marked = false;
}

bool TextPane::loadFromFile(const QString& path)
{
    return loadFromFile(fileSystemPath(path));
}

bool TextPane::loadFromFile(const std::string& path)
{
    EffectsText read = loadEffectsText(path, m_loadCodec, window());
    // A truncated load returns false, though what was read is still shown.
    const bool whole = !read.loaded.truncated();
    // The text is replaced before the codec is set, so setCodec snaps the new text's caret and top
    // row, not the old one's.
    replaceText(std::move(read.loaded));
    m_marked = read.marked;
    setCodec(read.codec);
    tellCodec(read.lookalike);
    return whole;
}

void TextPane::setLoadCodec(std::optional<TextCodec> codec)
{
    m_loadCodec = std::move(codec);
}

// Only a set other than the locale's is told: that is the one the user may not expect.
void TextPane::tellCodec(const std::string& lookalike)
{
    // A lookalike is told even when the set read in is the locale's.
    if (!lookalike.empty())
        showNote(tr("Read as %1; the text looks like %2").arg(characterSetTitle(m_codec), QString::fromStdString(lookalike)));
    else if (m_codec != TextCodec::forLocale())
        showNote(tr("Read as %1").arg(characterSetTitle(m_codec)));
}

void TextPane::saveToFile(const QString& path) const
{
    writeEffectsText(fileSystemPath(path), m_buffer, m_codec, m_marked);
}

void TextPane::replaceText(TextBuffer::Loaded loaded)
{
    // When the buffer reports it already holds this load, caret, scroll position and history stay
    // as they are.
    if (m_buffer.holds(loaded))
        return;
    takeLoaded(std::move(loaded));
}

void TextPane::takeLoaded(TextBuffer::Loaded loaded)
{
    // Read before the cursor is reset, to know whether selectionChanged and copyAvailable must be
    // emitted.
    const bool hadSelection = hasSelection();
    m_buffer.takeLoaded(std::move(loaded));
    // Recorded conversions name undo steps of the text being dropped.
    m_conversions.clear();
    m_layout.clear();
    m_preedit.clear();
    m_layout.setPreedit({}, 0);
    m_top = {};
    // The caret goes to offset 0 with no selection.
    m_cursor = PaneCursor();
    updateScrollBar();
    viewport()->update();
    emit textReplaced();
    emit cursorPositionChanged();
    if (hadSelection) {
        emit selectionChanged();
        emit copyAvailable(false);
    }
    announceHistory();
}

void TextPane::setCodec(TextCodec codec)
{
    if (codec == m_codec)
        return;
    // The top is kept as a byte offset, since rows and segments differ under the new set; it and
    // both caret ends are snapped in the new set afterwards.
    const Offset top = offsetAt(QPoint(margin, margin));
    m_codec = std::move(codec);
    m_layout.codecChanged();
    m_top = m_layout.rowOf(snapped(top));
    setCaret(snapped(m_cursor.anchor()), snapped(m_cursor.position()));
    updateScrollBar();
    viewport()->update();
    emit codecChanged();
}

// --- Selection

void TextPane::setSelection(Offset anchor, Offset position)
{
    setCaret(snapped(anchor), snapped(position));
    ensureCaretVisible();
}

void TextPane::showCentred(Offset offset)
{
    offset = snapped(offset);
    setCaret(offset, offset);
    centreOn(offset);
}

void TextPane::selectFound(Offset from, Offset to)
{
    setCaret(snapped(from), snapped(to));
    // A match already within a screen only scrolls as far as needed; one further off is centred,
    // with context above and below.
    if (screenRow(m_layout.rowOf(m_cursor.position())))
        ensureCaretVisible();
    else
        centreOn(m_cursor.position());
    // Where the platform has a primary selection, the found text becomes it.
    setPrimarySelection();
}

void TextPane::showNote(const QString& text)
{
    m_note->showBy(cursorRect(), text);
}

void TextPane::centreOn(Offset offset)
{
    // Walks half a screen up from the offset's row, stopping at the first row: with 30 visible
    // rows the top becomes the row 15 above.
    m_top = m_layout.walk(m_layout.rowOf(offset), -(visibleRows() / 2));
    updateScrollBar();
    viewport()->update();
}

TextBuffer::Snapshot TextPane::selectedText() const
{
    return m_buffer.snapshot(m_cursor.start(), m_cursor.end());
}

TextPane::Offset TextPane::snapped(Offset offset) const
{
    // Passes this pane's layout to the free snapped(); the caret ends set here go through it.
    return ::snapped(m_layout, offset);
}

void TextPane::setCaret(Offset anchor, Offset position)
{
    setCaret(PaneCursor(anchor, position));
}

void TextPane::setCaret(const PaneCursor& cursor)
{
    const bool moved = cursor.position() != m_cursor.position();
    const bool selectionWas = hasSelection();
    // A caret that moves without a selection before or after changes no selection.
    const bool selectionMoved = (selectionWas || !cursor.empty()) && (cursor.anchor() != m_cursor.anchor() || moved);
    m_cursor = cursor;
    // Any move of caret or selection closes the buffer's undo group, so typing after a click
    // starts a new undo step.
    if (moved || selectionMoved)
        m_buffer.breakUndoGroup();
    m_blink.restart();
    viewport()->update();
    if (moved)
        emit cursorPositionChanged();
    if (selectionMoved)
        emit selectionChanged();
    // copyAvailable fires only when having a selection flips.
    if (selectionWas != hasSelection())
        emit copyAvailable(hasSelection());
    // Input methods are told, so their next queries about the caret are answered afresh.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextPane::moveCaret(Offset position, bool keepAnchor)
{
    // keepAnchor extends from the current anchor, as Shift+click and drags do; otherwise the
    // selection collapses at `position`.
    setCaret(m_cursor.movedTo(position, keepAnchor ? MoveMode::KeepAnchor : MoveMode::MoveAnchor));
    ensureCaretVisible();
}

void TextPane::selectAll()
{
    // Anchor at 0 and caret at the end, so the view scrolls to the end of the text.
    setCaret(0, m_buffer.size());
    setPrimarySelection();
    ensureCaretVisible();
}

// --- Editing

void TextPane::edit(Offset from, Offset to, std::string_view bytes, TextBuffer::EditKind kind)
{
    // An empty replacement of an empty span makes no undo step and emits nothing.
    if (from == to && bytes.empty())
        return;
    const TextBuffer::Selection before = m_cursor.selection();
    // Line numbers are read before the change, while `from` and `to` still index the old text.
    const Offset firstLine = m_buffer.lineOfOffset(from);
    const Offset removedLines = m_buffer.lineOfOffset(to) - firstLine;
    const Offset linesBefore = m_buffer.lineCount();
    if (from == to)
        m_buffer.insert(from, bytes, kind, before);
    else if (bytes.empty())
        m_buffer.remove(from, to, kind, before);
    else
        m_buffer.replace(from, to, bytes, before);
    const Offset insertedLines = removedLines + m_buffer.lineCount() - linesBefore;
    m_layout.edited(firstLine, removedLines, insertedLines);

    const bool hadSelection = hasSelection();
    // Compared before the cursor is replaced below.
    const bool moved = m_cursor.position() != from + bytes.size();
    // After any edit the caret sits, without selection, just past the inserted bytes; a deletion
    // leaves it at `from`.
    m_cursor = PaneCursor(from + bytes.size(), from + bytes.size());
    m_blink.restart();
    // Start, removed length and inserted length, all in bytes.
    emit textEdited(from, to - from, bytes.size());
    if (moved)
        emit cursorPositionChanged();
    if (hadSelection) {
        emit selectionChanged();
        emit copyAvailable(false);
    }
    announceHistory();
    ensureCaretVisible();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

bool TextPane::holdsAll(const QString& text)
{
    // The first character the codec cannot encode is named in a note by the caret.
    const std::optional<char32_t> unheld = m_codec.firstUnheld(utf16Units(text));
    if (unheld)
        m_note->showBy(cursorRect(), unheldCharacterNote(*unheld, m_codec.charsetName()));
    return !unheld;
}

void TextPane::typeText(const QString& text)
{
    // Text with any unencodable character is refused whole; buffer and selection stay.
    if (!holdsAll(text))
        return;
    // Typing replaces the selection and is marked as typing for the buffer's undo grouping.
    edit(m_cursor.start(), m_cursor.end(), m_codec.encode(utf16Units(text)), TextBuffer::EditKind::Typing);
}

void TextPane::insertBytes(std::string_view bytes)
{
    // Bytes go in as given, already encoded, replacing the selection.
    edit(m_cursor.start(), m_cursor.end(), bytes, TextBuffer::EditKind::Other);
}

void TextPane::changeBuffer(const std::function<std::optional<TextBuffer::HistoryStep>(TextBuffer&)>& change)
{
    // Read before `change` runs: afterHistoryStep works out the removed lines from the difference.
    const Offset linesBefore = m_buffer.lineCount();
    afterHistoryStep(linesBefore, change(m_buffer));
}

void TextPane::setHighlights(Highlights highlights)
{
    m_highlights = std::move(highlights);
    viewport()->update();
}

void TextPane::setSelectionShownInactive(bool shown)
{
    m_selectionShownInactive = shown;
    viewport()->update();
}

void TextPane::deleteSelection()
{
    // An empty insertion over the selection; with no selection edit() returns at its first check.
    insertBytes({});
}

void TextPane::announceHistory()
{
    // Each signal fires only when its state flips, the last told value kept in its m_could member.
    if (m_couldUndo != m_buffer.canUndo())
        emit undoAvailable(m_couldUndo = m_buffer.canUndo());
    if (m_couldRedo != m_buffer.canRedo())
        emit redoAvailable(m_couldRedo = m_buffer.canRedo());
}

void TextPane::undo()
{
    const Offset linesBefore = m_buffer.lineCount();
    // Looked up before undo, while the undo step id still names the step about to be undone.
    const Conversion* conversion = conversionOf(m_buffer.undoStepId());
    const std::optional<TextBuffer::HistoryStep> step = m_buffer.undo();
    afterHistoryStep(linesBefore, step);
    // Undoing a conversion brings back the old bytes, so they are read in the old set with the
    // step's selection.
    if (conversion && step)
        readIn(conversion->from, step->selection);
}

void TextPane::redo()
{
    const Offset linesBefore = m_buffer.lineCount();
    const std::optional<TextBuffer::HistoryStep> step = m_buffer.redo();
    afterHistoryStep(linesBefore, step);
    // After redo the undo step id names the step just redone, so a redone conversion is read in
    // its target set.
    if (const Conversion* conversion = conversionOf(m_buffer.undoStepId()); conversion && step)
        readIn(conversion->to, step->selection);
}

std::optional<UnheldCharacter> TextPane::convertTo(TextCodec codec)
{
    if (codec == m_codec)
        return std::nullopt;
    const TextSelection before = selection();
    // Converts the whole buffer from the current set to `codec`, carrying anchor and caret along;
    // the first character the target cannot hold is returned and nothing changes.
    std::variant<ConvertedText, UnheldCharacter> result = convertedText(m_buffer, m_codec, codec, {before.anchor, before.position});
    if (const auto* unheld = std::get_if<UnheldCharacter>(&result))
        return *unheld;
    ConvertedText& converted = std::get<ConvertedText>(result);
    // The anchor and caret mapped into the converted bytes, taken before commit.
    const std::vector<Offset> positions = converted.positions();
    changeBuffer([&](TextBuffer& text) -> std::optional<TextBuffer::HistoryStep> {
        const Offset size = text.size();
        converted.commit(before);
        // The whole text is one history step: everything from 0 removed, the converted size
        // inserted.
        return TextBuffer::HistoryStep{{positions[0], positions[1]}, 0, size, converted.size()};
    });
    // Recorded after the step exists, so undoStepId names it; undo and redo switch sets through
    // it.
    m_conversions.push_back({m_buffer.undoStepId(), m_codec, codec});
    // The bytes are now in the new set, so they are read in it with the mapped selection.
    readIn(codec, {positions[0], positions[1]});
    return std::nullopt;
}

const TextPane::Conversion* TextPane::conversionOf(std::uint64_t step) const
{
    const auto found = std::find_if(m_conversions.begin(), m_conversions.end(),
                                    [step](const Conversion& conversion) { return conversion.step == step; });
    // Step id 0 never matches.
    return step != 0 && found != m_conversions.end() ? &*found : nullptr;
}

// A history step that wrote the text in another set was laid out in the set it was read in
// before: the text read in its own, with the step's selection snapped to its characters.
void TextPane::readIn(const TextCodec& codec, TextSelection selection)
{
    // The codec changes first, so setSelection snaps the step's ends in the set the bytes are now
    // in.
    setCodec(codec);
    setSelection(selection.anchor, selection.position);
}

void TextPane::afterHistoryStep(Offset linesBefore, std::optional<TextBuffer::HistoryStep> step)
{
    if (!step)
        return;
    // Only the span's lines are laid out again; it took away as many lines as it put there,
    // less what the text gained.
    const Offset firstLine = m_buffer.lineOfOffset(step->at);
    const Offset insertedLines = m_buffer.lineOfOffset(step->at + step->inserted) - firstLine;
    m_layout.edited(firstLine, insertedLines + linesBefore - m_buffer.lineCount(), insertedLines);
    emit textEdited(step->at, step->removed, step->inserted);
    setCaret(snapped(step->selection.anchor), snapped(step->selection.position));
    announceHistory();
    // The line count may have changed, so the scroll range is set again before the caret is shown.
    updateScrollBar();
    ensureCaretVisible();
}

// --- Clipboard

void TextPane::copy()
{
    // The clipboard takes the released data; its text forms are made only when a paste asks.
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(clipboardData(selectedText(), m_codec).release());
}

void TextPane::cut()
{
    if (!hasSelection())
        return;
    // Copied first, so the clipboard holds the text before it leaves the buffer.
    copy();
    deleteSelection();
}

std::optional<std::string> TextPane::pastedBytes(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    std::optional<ClipboardPaste> pasted = pasteFromClipboard(*data, m_codec);
    if (!pasted)
        return std::nullopt;
    // A paste with a character the codec cannot hold inserts nothing and names that character in a
    // note.
    if (pasted->unheld) {
        m_note->showBy(cursorRect(), unheldCharacterNote(*pasted->unheld, m_codec.charsetName()));
        return std::nullopt;
    }
    return std::move(pasted->bytes);
}

void TextPane::paste()
{
    if (const std::optional<std::string> bytes = pastedBytes(QGuiApplication::clipboard()->mimeData()))
        insertBytes(*bytes);
}

void TextPane::setPrimarySelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only where the platform has a primary selection, as X11 does.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(clipboardData(selectedText(), m_codec).release(), QClipboard::Selection);
}

void TextPane::pastePrimarySelection(Offset at)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    const std::optional<std::string> bytes = pastedBytes(clipboard->mimeData(QClipboard::Selection));
    if (!bytes)
        return;
    // The caret collapses at the click point first, so the bytes go in there instead of replacing
    // the selection.
    setCaret(at, at);
    insertBytes(*bytes);
}

// --- Geometry and scrolling

void TextPane::relayout()
{
    LayoutFormat format;
    format.font = m_zoom.applied(font());
    // The viewport less both margins, at least 1 pixel.
    format.width = std::max(1, viewport()->width() - 2 * margin);
    const QFontMetricsF metrics(format.font, viewport());
    // Rows are whole pixels, rounded up and never zero high.
    format.rowHeight = std::max(1, int(std::ceil(metrics.height())));
    const QFont boxFont = boxLabelFont(format.font);
    // A byte box fits a two-character label in the box font, plus four pixels.
    format.boxWidth = QFontMetricsF(boxFont, viewport()).horizontalAdvance(QStringLiteral("DD")) + 4;
    // The width of a no-break space in the text font.
    format.standInWidth = metrics.horizontalAdvance(QChar(0x00a0));
    m_layout.setFormat(format);
    updateScrollBar();
    viewport()->update();
}

void TextPane::zoom(bool changed)
{
    if (!changed)
        return;
    // The top is kept as a byte offset, since its row changes with the new font's wrapping.
    const Offset top = offsetAt(QPoint(margin, margin));
    relayout();
    m_top = m_layout.rowOf(top);
    updateScrollBar();
}

int TextPane::visibleRows() const
{
    // Whole rows only and at least one, so page steps and walks are never zero.
    return std::max(1, (viewport()->height() - 2 * margin) / m_layout.format().rowHeight);
}

void TextPane::updateScrollBar()
{
    // After an edit or a new width m_top may be out of range; it is brought back first.
    m_top = m_layout.valid(m_top);
    // The highest first row that still fills the pane: the last row at its bottom.
    const RowPos highestTop = m_layout.walk(m_layout.lastRow(), 1 - visibleRows());
    const Offset maximum = m_layout.indexOf(highestTop);
    if (m_top > highestTop)
        m_top = highestTop;
    const Offset top = m_layout.indexOf(m_top);
    // Keeps scrollContentsBy, which setValue may call, from treating this value as a user scroll.
    m_syncingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    // Row indices are 64-bit and the bar takes int, so a taller text is clamped at INT_MAX.
    bar->setRange(0, int(std::min<Offset>(maximum, INT_MAX)));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
    // The value the bar was given, against which the next user scroll is measured.
    m_topIndex = int(std::min<Offset>(top, INT_MAX));
    bar->setValue(m_topIndex);
    m_syncingScrollBar = false;
}

void TextPane::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    const int value = verticalScrollBar()->value();
    const int delta = value - m_topIndex;
    if (std::abs(delta) <= 4 * visibleRows()) {
        // Near: walk row by row, so the rows passed are measured and the view stays exact.
        m_top = m_layout.walk(m_top, delta);
    } else {
        // A far jump, such as a dragged thumb, goes by index, where lines not yet measured count
        // as one row each.
        m_top = m_layout.rowAtIndex(Offset(value));
    }
    // The top may differ from `value` after measuring or clamping, so the bar is set again.
    updateScrollBar();
    viewport()->update();
}

void TextPane::ensureCaretVisible()
{
    const RowPos caret = m_layout.rowOf(m_cursor.position());
    // A caret above becomes the top row; one below the screen becomes the last visible row.
    if (caret < m_top) {
        m_top = caret;
    } else if (!screenRow(caret)) {
        m_top = m_layout.walk(caret, 1 - visibleRows());
    }
    updateScrollBar();
    viewport()->update();
}

std::optional<int> TextPane::screenRow(RowPos target) const
{
    // Only a screen is walked: anything further is off screen, above or below.
    const int limit = visibleRows();
    if (target < m_top) {
        RowPos row = m_top;
        // Rows above the top count negatively: the row just above is -1.
        for (int i = 1; i <= limit; ++i) {
            const std::optional<RowPos> previous = m_layout.previous(row);
            if (!previous)
                return std::nullopt;
            row = *previous;
            if (row == target)
                return -i;
        }
        return std::nullopt;
    }
    RowPos row = m_top;
    // Row 0 is m_top; a partly shown row below the last whole one counts as off screen.
    for (int i = 0; i < limit; ++i) {
        if (row == target)
            return i;
        const std::optional<RowPos> next = m_layout.next(row);
        if (!next)
            return std::nullopt;
        row = *next;
    }
    return std::nullopt;
}

QRect TextPane::rectOfUnit(Offset offset, bool wholeCharacter) const
{
    // Offsets past the end are clamped to the text's size.
    offset = std::min(offset, m_buffer.size());
    const RowPos row = m_layout.rowOf(offset);
    const int rowHeight = m_layout.format().rowHeight;
    const std::optional<int> onScreen = screenRow(row);
    int y;
    // Off screen the rectangle lies two rows above or one below the viewport, on the side the row
    // is.
    if (onScreen)
        y = margin + *onScreen * rowHeight;
    else
        y = row < m_top ? -2 * rowHeight : viewport()->height() + rowHeight;
    const QTextLine line = m_layout.textLine(row);
    const int position = m_layout.layoutPosition(offset);
    const qreal x = line.cursorToX(position);
    int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    // The character's box runs between its leading and trailing edges in either order, so
    // right-to-left text gives a positive width.
    if (wholeCharacter) {
        const qreal trailing = line.cursorToX(position, QTextLine::Trailing);
        const qreal left = std::min(x, trailing);
        return QRect(margin + int(std::floor(left)), y, std::max(1, int(std::ceil(std::abs(trailing - x)))), rowHeight);
    }
    return QRect(margin + int(std::floor(x)), y, std::max(1, width), rowHeight);
}

QRect TextPane::cursorRect() const
{
    return rectOfUnit(m_cursor.position(), false);
}

QRect TextPane::characterRect(Offset offset) const
{
    return rectOfUnit(offset, true);
}

TextPane::Offset TextPane::offsetAt(QPoint viewportPoint) const
{
    const int rowHeight = m_layout.format().rowHeight;
    const int limit = 2 * visibleRows();
    int rows = int(std::floor(qreal(viewportPoint.y() - margin) / rowHeight));
    // A point is held to two screens above or below, so a far drag walks at most that; y at margin
    // plus 2.5 rows gives row 2.
    rows = std::clamp(rows, -limit, limit);
    bool reached = false;
    const RowPos row = m_layout.walk(m_top, rows, &reached);
    // The walk stops short past either end: a point above the text gives 0, below gives its size.
    if (!reached)
        return rows > 0 ? m_buffer.size() : 0;
    return m_layout.offsetAt(row, viewportPoint.x() - margin);
}

// --- Painting

void TextPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRectF clip = event->rect();
    const LayoutFormat& format = m_layout.format();
    const Offset selectionStart = m_cursor.start();
    const Offset selectionEnd = m_cursor.end();
    // Drawn only with focus and in the blink's shown phase.
    const bool drawCaret = hasFocus() && m_blink.visible();
    const RowPos caretRow = m_layout.rowOf(m_cursor.position());
    // Where a drag over the pane would drop its text.
    const RowPos dropRow = m_dropCaret ? m_layout.rowOf(*m_dropCaret) : RowPos{};
    const QFont boxFont = boxLabelFont(format.font);
    QTextCharFormat selected;
    const bool shownInactive = m_selectionShownInactive && !isActiveWindow();
    // The active selection's colours, dimmed as an inactive selection is, so that it stands
    // out on any background yet does not look as if it had the keys.
    const QColor selectedText = shownInactive ? palette().color(QPalette::Active, QPalette::HighlightedText)
                                              : palette().color(QPalette::HighlightedText);
    selected.setBackground(shownInactive ? palette().color(QPalette::Active, QPalette::Highlight).darker(130)
                                         : palette().color(QPalette::Highlight));
    selected.setForeground(selectedText);
    const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);

    // The search's matches on screen, under the selection.
    std::vector<ByteSpan> found;
    if (m_highlights) {
        // Matches are asked for only from the top segment's start to the end of the segment a
        // screen below.
        const RowPos last = m_layout.walk(m_top, visibleRows());
        const Offset end = m_layout.segmentStart(last.line, last.segment) + m_layout.segment(last.line, last.segment).bytes();
        found = m_highlights(m_layout.segmentStart(m_top.line, m_top.segment), end);
    }
    QTextCharFormat foundFormat;
    foundFormat.setBackground(QColor(foundBackground));

    painter.setPen(palette().color(QPalette::Text));
    RowPos row = m_top;
    qreal y = margin;
    // Each pass draws one whole segment, rows above the top included but outside the viewport,
    // until y passes the bottom.
    while (y < viewport()->height()) {
        LaidSegment& laid = m_layout.segment(row.line, row.segment);
        const Offset segmentStart = m_layout.segmentStart(row.line, row.segment);
        const Offset segmentEnd = segmentStart + laid.bytes();
        // The origin lies row.row rows above y, so only the top segment's rows from m_top on fall
        // inside.
        const QPointF origin(margin, y - qreal(row.row) * format.rowHeight);

        QList<QTextLayout::FormatRange> selections;
        for (const auto& [foundFrom, foundTo] : found) {
            // Matches outside this segment or empty are skipped; the rest are clipped to it and
            // turned from bytes to layout positions.
            if (foundFrom >= segmentEnd || foundTo <= segmentStart || foundFrom == foundTo)
                continue;
            const int from = laid.layoutPosition(laid.unitOf(std::max(foundFrom, segmentStart) - segmentStart));
            const int to = laid.layoutPosition(laid.unitOf(std::min(foundTo, segmentEnd) - segmentStart));
            selections.append({from, to - from, foundFormat});
        }
        if (selectionStart < segmentEnd && selectionEnd > segmentStart) {
            const int from = laid.layoutPosition(laid.unitOf(std::max(selectionStart, segmentStart) - segmentStart));
            int to = laid.layoutPosition(laid.unitOf(std::min(selectionEnd, segmentEnd) - segmentStart));
            // A selected line break shows as a selected space after the line; the cut between
            // two segments of a long line is no break.
            if (selectionEnd > segmentEnd && row.segment + 1 == m_layout.line(row.line).segmentCount())
                ++to;
            selections.append({from, to - from, selected});
        }
        laid.layout().draw(&painter, origin, selections, clip);

        for (const int unit : laid.boxes()) {
            const int position = laid.layoutPosition(unit);
            const QTextLine line = laid.layout().lineForTextPosition(position);
            // Boxes on the top segment's rows above m_top are skipped.
            if (line.lineNumber() < row.row)
                continue;
            const qreal left = std::min(line.cursorToX(position), line.cursorToX(position, QTextLine::Trailing));
            const QRectF box(origin.x() + left + 1, origin.y() + line.y() + 1, format.boxWidth - 2, format.rowHeight - 2);
            if (!box.intersects(clip))
                continue;
            const Offset byte = segmentStart + laid.byteOf(unit);
            // A box in the selection takes the selected text colour so its label stands out.
            const bool inSelection = byte >= selectionStart && byte < selectionEnd;
            drawByteBox(painter, box, boxLabel(laid.decoded().at(unit).unicode()),
                        inSelection ? selectedText : palette().color(QPalette::Text), boxFont);
        }

        if (drawCaret && caretRow.line == row.line && caretRow.segment == row.segment) {
            // While composing, the caret stands where the input method puts it in its text.
            const int unit = laid.unitOf(m_cursor.position() - segmentStart);
            // Caret at unit 7 with the input method's cursor 2 into its text draws at 9.
            const int position = m_preedit.isEmpty() ? laid.layoutPosition(unit) : unit + m_preeditCursor;
            laid.layout().drawCursor(&painter, origin, position, cursorWidth);
        }

        if (m_dropCaret && dropRow.line == row.line && dropRow.segment == row.segment)
            laid.layout().drawCursor(&painter, origin, laid.layoutPosition(laid.unitOf(*m_dropCaret - segmentStart)), cursorWidth);

        // Advances past the segment's rows from row.row: a 3-row segment entered at row 1 takes
        // two rows.
        y += qreal(laid.rows() - row.row) * format.rowHeight;
        // The next segment of the line, else the next line's first; the text's end ends the loop.
        if (row.segment + 1 < m_layout.line(row.line).segmentCount())
            row = {row.line, row.segment + 1, 0};
        else if (row.line + 1 < m_buffer.lineCount())
            row = {row.line + 1, 0, 0};
        else
            break;
    }
    // Layouts used longest ago are let go once the screen is drawn.
    m_layout.trim();
}

void TextPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only a new text width relays out; a new height only resets the scroll range and page step.
    if (m_layout.format().width != std::max(1, viewport()->width() - 2 * margin))
        relayout();
    else
        updateScrollBar();
}

void TextPane::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font means new row heights and wrapping.
    if (event->type() == QEvent::FontChange)
        relayout();
}

// --- Keys

bool TextPane::event(QEvent* event)
{
    // Accepting the override keeps window shortcuts bound to these keys from taking them first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the pane acts on are its own, not a window shortcut's.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        // Text typed with Ctrl is not claimed as typing.
        const bool printable = isTypedText(key->text()) && !control;
        if (printable || isZoomKey(*key) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::SelectAll) || key->key() == Qt::Key_Home || key->key() == Qt::Key_End) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextPane::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const auto is = [&](Qt::Key k, Qt::KeyboardModifiers m) { return key == k && modifiers == m; };
    // Every key press restarts the blink, even one the pane ignores.
    m_blink.restart();

    // Editing and standard keys are tested before typing, so Ctrl+Z is never typed.
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo) || is(Qt::Key_Y, Qt::ControlModifier) ||
               is(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)) {
        redo();
    } else if (event->matches(QKeySequence::Cut) || is(Qt::Key_Delete, Qt::ShiftModifier)) {
        cut();
    } else if (event->matches(QKeySequence::Copy) || is(Qt::Key_Insert, Qt::ControlModifier)) {
        copy();
    } else if (event->matches(QKeySequence::Paste) || is(Qt::Key_Insert, Qt::ShiftModifier)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (isZoomKey(*event)) {
        // Ctrl+0 resets, Ctrl+- zooms out, any other zoom key zooms in; zoom() relays out only
        // when the step changed.
        zoom(key == Qt::Key_0 ? m_zoom.reset() : key == Qt::Key_Minus ? m_zoom.out() : m_zoom.in());
    } else if (is(Qt::Key_F10, Qt::ShiftModifier)) {
        // The other key for the context menu, at the caret as Qt puts the Menu key's.
        const QPoint at = cursorRect().center();
        // The menu opens at the caret's centre, mapped to pane and screen coordinates.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, viewport()->mapTo(this, at), viewport()->mapToGlobal(at),
                                    event->modifiers());
        contextMenuEvent(&menuEvent);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter inserts CR LF over any selection, the break that pastes are normalised to.
        edit(m_cursor.start(), m_cursor.end(), "\r\n", TextBuffer::EditKind::Other);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteTowards(CursorMotion::PreviousWord, TextBuffer::EditKind::Other);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteTowards(CursorMotion::NextWord, TextBuffer::EditKind::Other);
    } else if (key == Qt::Key_Backspace && !(modifiers & Qt::ControlModifier)) {
        deleteTowards(CursorMotion::PreviousCharacter, TextBuffer::EditKind::Backspace);
    } else if (is(Qt::Key_Delete, Qt::NoModifier)) {
        deleteTowards(CursorMotion::NextCharacter, TextBuffer::EditKind::Delete);
    } else {
        struct Binding {
            QKeySequence::StandardKey key;
            CursorMotion motion;
            bool select;
        };
        static constexpr Binding bindings[] = {
            {QKeySequence::MoveToNextChar, CursorMotion::NextCharacter, false},
            {QKeySequence::MoveToPreviousChar, CursorMotion::PreviousCharacter, false},
            {QKeySequence::SelectNextChar, CursorMotion::NextCharacter, true},
            {QKeySequence::SelectPreviousChar, CursorMotion::PreviousCharacter, true},
            {QKeySequence::MoveToNextWord, CursorMotion::NextWord, false},
            {QKeySequence::MoveToPreviousWord, CursorMotion::PreviousWord, false},
            {QKeySequence::SelectNextWord, CursorMotion::NextWord, true},
            {QKeySequence::SelectPreviousWord, CursorMotion::PreviousWord, true},
            {QKeySequence::MoveToStartOfLine, CursorMotion::RowStart, false},
            {QKeySequence::MoveToEndOfLine, CursorMotion::RowEnd, false},
            {QKeySequence::SelectStartOfLine, CursorMotion::RowStart, true},
            {QKeySequence::SelectEndOfLine, CursorMotion::RowEnd, true},
            {QKeySequence::MoveToPreviousLine, CursorMotion::RowUp, false},
            {QKeySequence::MoveToNextLine, CursorMotion::RowDown, false},
            {QKeySequence::SelectPreviousLine, CursorMotion::RowUp, true},
            {QKeySequence::SelectNextLine, CursorMotion::RowDown, true},
            {QKeySequence::MoveToPreviousPage, CursorMotion::PageUp, false},
            {QKeySequence::MoveToNextPage, CursorMotion::PageDown, false},
            {QKeySequence::SelectPreviousPage, CursorMotion::PageUp, true},
            {QKeySequence::SelectNextPage, CursorMotion::PageDown, true},
            {QKeySequence::MoveToStartOfDocument, CursorMotion::TextStart, false},
            {QKeySequence::MoveToEndOfDocument, CursorMotion::TextEnd, false},
            {QKeySequence::SelectStartOfDocument, CursorMotion::TextStart, true},
            {QKeySequence::SelectEndOfDocument, CursorMotion::TextEnd, true},
        };
        const auto binding = std::find_if(std::begin(bindings), std::end(bindings),
                                          [&](const Binding& b) { return event->matches(b.key); });
        if (binding != std::end(bindings)) {
            const MoveMode mode = binding->select ? MoveMode::KeepAnchor : MoveMode::MoveAnchor;
            // moved() works out the new cursor from the layout; page motions also scroll the top
            // by a screen, so the caret keeps its place on screen.
            const PaneCursor cursor = moved(m_cursor, binding->motion, mode, m_layout, visibleRows());
            if (binding->motion == CursorMotion::PageUp || binding->motion == CursorMotion::PageDown)
                m_top = m_layout.walk(m_top, binding->motion == CursorMotion::PageUp ? -visibleRows() : visibleRows());
            setCaret(cursor);
            ensureCaretVisible();
            // Selecting by keys publishes the primary selection, as a mouse selection does.
            if (binding->select)
                setPrimarySelection();
        } else if (isTypedText(event->text()) &&
                   !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Only without Ctrl, Alt or Meta.
            typeText(event->text());
        } else {
            // Left ignored for the parent; returning skips the accept below.
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TextPane::deleteTowards(CursorMotion motion, TextBuffer::EditKind kind)
{
    if (hasSelection()) {
        // A selection is deleted whatever the direction of the key.
        deleteSelection();
        return;
    }
    // The span between the caret and where the motion would take it is removed; at the text's
    // start or end it is empty and edit() does nothing.
    const PaneCursor reach = moved(m_cursor, motion, MoveMode::KeepAnchor, m_layout, visibleRows());
    edit(reach.start(), reach.end(), {}, kind);
}

// --- Mouse

void TextPane::mousePressEvent(QMouseEvent* event)
{
    const Offset at = offsetAt(event->position().toPoint());
    // Any press drops the cursor's goal.
    m_cursor = m_cursor.withGoal(std::nullopt);
    if (event->button() == Qt::MiddleButton) {
        // A middle click pastes the primary selection at the point.
        pastePrimarySelection(at);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A triple click is a press within the double-click interval of the last double click and
    // within the drag distance of its point.
    const bool tripleClick = m_sinceDoubleClick.isValid() &&
                             m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                             (event->position().toPoint() - m_doubleClickPoint).manhattanLength() <
                                 QGuiApplication::styleHints()->startDragDistance();
    // Invalidated so a fourth click is a plain one.
    m_sinceDoubleClick.invalidate();
    m_dragging = true;
    m_byWords = false;
    m_dragPoint = event->position().toPoint();
    const bool inSelection = m_cursor.span().holds(at);
    if (tripleClick) {
        m_dragging = false;
        // A triple click selects the row under the point and starts no drag.
        const ByteSpan row = rowAt(m_layout, at);
        setCaret(row.from, row.to);
        setPrimarySelection();
    } else if (inSelection && !(event->modifiers() & Qt::ShiftModifier)) {
        m_dragging = false;
        m_pressInSelection = true;
    } else if (event->modifiers() & Qt::ShiftModifier) {
        moveCaret(at, true);
    } else {
        moveCaret(at, false);
    }
}

void TextPane::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Each whole notch is one zoom step and a fine wheel's partial turns are kept until they make
    // one: a turn of 240 zooms in twice.
    for (int notches = m_zoom.notches(event->angleDelta().y()); notches != 0; notches -= notches > 0 ? 1 : -1)
        zoom(notches > 0 ? m_zoom.in() : m_zoom.out());
    event->accept();
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Any other button's double click acts as a press.
        mousePressEvent(event);
        return;
    }
    // Starts the clock and point that the next press checks for a triple click.
    m_sinceDoubleClick.start();
    m_doubleClickPoint = event->position().toPoint();
    const ByteSpan word = wordAt(m_layout, offsetAt(event->position().toPoint()));
    // The word is kept in the cursor so a drag by words keeps it selected while growing.
    setCaret(PaneCursor(word.from, word.to).withWord(word));
    m_dragging = true;
    m_byWords = true;
}

void TextPane::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressInSelection && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - m_dragPoint).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
            m_pressInSelection = false;
            dragSelection();
        }
        return;
    }
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    // Above or below the viewport the timer keeps scrolling while the mouse rests.
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    if (outside && !m_autoScroll.isActive())
        m_autoScroll.start(autoScrollMs, this);
    else if (!outside)
        m_autoScroll.stop();
    QPoint inside = m_dragPoint;
    // Clamped into the viewport, so the caret follows the edge row.
    inside.setY(std::clamp(inside.y(), 0, viewport()->height() - 1));
    const Offset at = offsetAt(inside);
    if (m_byWords) {
        // A drag after a double click grows the selection by whole words.
        setCaret(draggedByWords(m_cursor, m_layout, at));
        ensureCaretVisible();
    } else {
        moveCaret(at, true);
    }
}

void TextPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_autoScroll.stop();
    // A selection made by click or drag is published on release; a triple click did so already.
    if (m_dragging)
        setPrimarySelection();
    m_dragging = false;
    // A click inside the selection that never became a drag puts the caret there.
    if (m_pressInSelection)
        moveCaret(offsetAt(event->position().toPoint()), false);
    m_pressInSelection = false;
}

// --- Drag and drop of text

void TextPane::dragSelection()
{
    // Taken before exec, since the selection may change during the drag.
    const ByteSpan dragged = m_cursor.span();
    auto* drag = new QDrag(this);
    drag->setMimeData(clipboardData(selectedText(), m_codec).release());
    m_droppedHere = false;
    // exec runs its own event loop, in which dropEvent on this pane sets m_droppedHere.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved to another program, or another widget: the text goes from here. A move within the
    // pane was its own edit.
    if (action == Qt::MoveAction && !m_droppedHere)
        edit(dragged.from, dragged.to, {}, TextBuffer::EditKind::Other);
    m_droppedHere = false;
}

std::optional<TextPane::Offset> TextPane::dropPoint(QDropEvent* event)
{
    if (!isDroppedText(event->mimeData()))
        return std::nullopt;
    const Qt::DropAction action = textDropAction(event->source() == this, m_dropHeld, event->modifiers(),
                                                 event->possibleActions(), event->proposedAction());
    if (action == Qt::IgnoreAction)
        return std::nullopt;
    event->setDropAction(action);
    // The drop point is snapped like any caret end.
    return snapped(offsetAt(event->position().toPoint()));
}

void TextPane::dragEnterEvent(QDragEnterEvent* event)
{
    // Read once a drag, as its text may be large and come from another program.
    const QMimeData* data = event->mimeData();
    // Text from this pane is not read: its bytes are already in the codec.
    const std::optional<ClipboardPaste> pasted =
        event->source() != this && isDroppedText(data) ? pasteFromClipboard(*data, m_codec) : std::nullopt;
    // True unless the text has a character the codec cannot hold; it stands for the whole drag and
    // steers textDropAction.
    m_dropHeld = !(pasted && pasted->unheld);
    dragMoveEvent(event);
}

void TextPane::dragMoveEvent(QDragMoveEvent* event)
{
    const std::optional<Offset> at = dropPoint(event);
    if (at)
        event->accept();
    else
        event->ignore();
    // Held at the top or bottom row, the drag scrolls the pane, as a selection by the mouse does.
    m_dragPoint = event->position().toPoint();
    // The zone is the margin plus one row at top and bottom.
    const int edge = margin + m_layout.format().rowHeight;
    if (at && (m_dragPoint.y() < edge || m_dragPoint.y() >= viewport()->height() - edge)) {
        if (!m_autoScroll.isActive())
            m_autoScroll.start(autoScrollMs, this);
    } else {
        m_autoScroll.stop();
    }
    // Repaints only when the drop point changed.
    if (at != m_dropCaret) {
        m_dropCaret = at;
        viewport()->update();
    }
}

void TextPane::dragLeaveEvent(QDragLeaveEvent*)
{
    m_autoScroll.stop();
    m_dropCaret.reset();
    viewport()->update();
}

void TextPane::dropEvent(QDropEvent* event)
{
    m_autoScroll.stop();
    m_dropCaret.reset();
    viewport()->update();
    const std::optional<Offset> at = dropPoint(event);
    // Bytes are read only for an accepted point; an unencodable text gives none and shows its
    // note.
    const std::optional<std::string> bytes = at ? pastedBytes(event->mimeData()) : std::nullopt;
    // A refused drop is no move: the text stays where it came from.
    const auto refuse = [event] {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    };
    if (!bytes) {
        refuse();
        return;
    }
    // A move within this pane rewrites the span from selection to drop point in one edit; anything
    // else inserts at the point.
    const bool moveHere = event->source() == this && event->dropAction() == Qt::MoveAction;
    const std::optional<TextDrop> drop = moveHere ? movedTo(m_buffer, m_cursor.start(), m_cursor.end(), *at)
                                                  : insertedAt(*at, *bytes);
    if (!drop) {
        // Onto the dragged text itself: nothing moves.
        refuse();
        return;
    }
    // The group is broken so the drop is its own undo step.
    m_buffer.breakUndoGroup();
    edit(drop->from, drop->to, drop->bytes, TextBuffer::EditKind::Other);
    setCaret(drop->selectionStart, drop->selectionEnd);
    setPrimarySelection();
    ensureCaretVisible();
    // Tells dragSelection, still inside exec, that the move was made here and its source is not to
    // be deleted again.
    m_droppedHere = moveHere;
    event->accept();
    activateWindow();
    // The pane takes the keys after a drop.
    setFocus(Qt::MouseFocusReason);
}

void TextPane::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (m_dropCaret) {
        // A drag of text held at an edge: the drop point follows the rows scrolled by.
        m_top = m_layout.walk(m_top, m_dragPoint.y() < viewport()->height() / 2 ? -1 : 1);
        updateScrollBar();
        m_dropCaret = snapped(offsetAt(m_dragPoint));
        viewport()->update();
        return;
    }
    // A selection drag: one row a tick toward the side the mouse left by, extending to the edge
    // row under its x.
    m_top = m_layout.walk(m_top, m_dragPoint.y() < 0 ? -1 : 1);
    updateScrollBar();
    const int y = m_dragPoint.y() < 0 ? 0 : viewport()->height() - 1;
    moveCaret(offsetAt(QPoint(m_dragPoint.x(), y)), true);
}

// --- Focus, input methods, menu

void TextPane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_blink.restart();
    viewport()->update();
}

void TextPane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The note goes with the focus.
    m_note->hide();
    m_blink.stop();
    viewport()->update();
}

void TextPane::inputMethodEvent(QInputMethodEvent* event)
{
    // Each event gives the whole composing state, so the previous preedit goes first.
    m_layout.setPreedit({}, 0);
    m_preedit.clear();
    m_preeditCursor = 0;
    // A commit with a character the codec cannot hold changes nothing, its replacement included.
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits && holdsAll(event->commitString())) {
        Offset from = m_cursor.start();
        Offset to = m_cursor.end();
        // Without a selection, e.g. caret at unit 10 with start -2 and length 2 replaces units
        // 8..10, clamped to the segment and mapped back to bytes.
        if (event->replacementLength() > 0 && from == to) {
            // The replacement counts UTF-16 units around the caret within its segment.
            const PaneLayout::Located caret = m_layout.locate(from);
            const int units = int(caret.laid.decoded().size());
            const int first = std::clamp(caret.unit + event->replacementStart(), 0, units);
            const int last = std::clamp(first + event->replacementLength(), first, units);
            from = caret.segmentStart + caret.laid.byteOf(first);
            to = caret.segmentStart + caret.laid.byteOf(last);
        }
        edit(from, to, m_codec.encode(utf16Units(event->commitString())), TextBuffer::EditKind::Typing);
    }
    if (!event->preeditString().isEmpty()) {
        m_preedit = event->preeditString();
        // The preedit cursor is at its end unless the event gives a Cursor attribute.
        m_preeditCursor = int(m_preedit.size());
        for (const QInputMethodEvent::Attribute& attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Cursor)
                m_preeditCursor = attribute.start;
        // The layout shows the preedit at the caret; it is not in the buffer.
        m_layout.setPreedit(m_preedit, m_cursor.position());
    }
    ensureCaretVisible();
    viewport()->update();
    event->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return m_layout.format().font;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle:
        return rectOfUnit(m_cursor.anchor(), false);
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: {
        // The caret's segment stands for the surrounding text: a few thousand units at most,
        // however long the line.
        const PaneLayout::Located at = m_layout.locate(m_cursor.position());
        const LaidSegment& laid = at.laid;
        const int caret = at.unit;
        const Offset anchorByte = m_cursor.anchor();
        // The anchor is given in units only when it is in the caret's segment, ends included;
        // otherwise the caret stands for it.
        const bool anchorHere = anchorByte >= at.segmentStart && anchorByte <= at.segmentStart + laid.bytes();
        const int anchor = anchorHere ? laid.unitOf(anchorByte - at.segmentStart) : caret;
        if (query == Qt::ImSurroundingText)
            return laid.decoded();
        if (query == Qt::ImCursorPosition)
            return caret;
        if (query == Qt::ImAnchorPosition)
            return anchor;
        if (query == Qt::ImTextBeforeCursor)
            return laid.decoded().left(caret);
        return laid.decoded().mid(caret);
    }
    case Qt::ImCurrentSelection: {
        // Capped: an input method wants a word or a phrase, not megabytes.
        constexpr Offset cap = 4096;
        const Offset from = m_cursor.start();
        const Offset to = std::min(m_cursor.end(), from + cap);
        return QString::fromStdU16String(m_codec.decode(m_buffer.text(from, to)));
    }
    case Qt::ImMaximumTextLength:
        // No length limit.
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextPane::addMenuGroup(std::function<void(QMenu& menu)> group)
{
    m_menuGroups.push_back(std::move(group));
}

QMenu* TextPane::createStandardContextMenu()
{
    TextPaneMenuEntries entries;
    entries.canUndo = m_buffer.canUndo();
    entries.canRedo = m_buffer.canRedo();
    entries.hasSelection = hasSelection();
    // Offered unless the text is empty or already wholly selected.
    entries.canSelectAll = !m_buffer.empty() && m_cursor.span() != ByteSpan{0, m_buffer.size()};
    entries.undo = [this] { undo(); };
    entries.redo = [this] { redo(); };
    entries.cut = [this] { cut(); };
    entries.copy = [this] { copy(); };
    entries.paste = [this] { paste(); };
    entries.deleteSelection = [this] { deleteSelection(); };
    entries.selectAll = [this] { selectAll(); };
    QMenu* menu = createTextPaneMenu(entries, this);
    CharacterSetMenuEntries sets;
    sets.current = m_codec.charsetName();
    // Read shows the same bytes in another set; convert rewrites them, and a refusal names the
    // 1-based line and the character the target cannot hold.
    sets.read = [this](const TextCodec& codec) { setCodec(codec); };
    sets.convert = [this](const TextCodec& codec) {
        if (const std::optional<UnheldCharacter> unheld = convertTo(codec))
            showNote(refusedConversionNote(m_buffer.lineOfOffset(unheld->offset) + 1, unheld->character, codec));
    };
    menu->addSeparator();
    addCharacterSetMenus(*menu, sets);
    // Groups from addMenuGroup follow in the order added, each after a separator.
    for (const auto& group : m_menuGroups) {
        menu->addSeparator();
        group(*menu);
    }
    return menu;
}

void TextPane::contextMenuEvent(QContextMenuEvent* event)
{
    // Owned here and deleted when exec returns.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->exec(event->globalPos());
}
