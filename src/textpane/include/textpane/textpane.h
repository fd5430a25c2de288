#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>

#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/textconversion.h"

// The text pane: the effects file's text as bytes in a TextBuffer, every line break CR LF, shown
// through the codec of its character set in rows wrapped at the pane's width. Only what is on screen is
// decoded and laid out, so a 100 MB file or a 10 MB line costs no more than a short one.
// Positions are byte offsets; the caret steps by grapheme, a byte that does not decode is one
// step and shown as a box with its hex value.
class CaretBlink;
class CaretNote;
class PaneCursor;
enum class CursorMotion;
class PaneLayout;
class PaneZoom;
class QMenu;
class QMimeData;
struct RowPos;

class TextPane : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Offset = TextBuffer::Offset;

    explicit TextPane(QWidget* parent = nullptr);
    // The text in `codec`'s character set instead of the locale's.
    explicit TextPane(TextCodec codec, QWidget* parent = nullptr);
    ~TextPane() override;

    TextBuffer& buffer() { return m_buffer; }
    const TextBuffer& buffer() const { return m_buffer; }
    // The character set the text is read in.
    const TextCodec& codec() const { return m_codec; }
    // The same bytes read in another set: no byte changes and no undo step, the history stays;
    // caret and selection stay on their bytes, each moved back to the start of the character
    // it falls in, and only the rows shown are laid out again.
    void setCodec(TextCodec codec);
    // Every character of the text written in `codec`'s set as one undo step, the text then read
    // in that set; bytes that are no character stay the bytes they are. Where the set cannot
    // hold a character, nothing changes and that character is given back. Undo and redo of the
    // step read the text in the set it is in.
    std::optional<UnheldCharacter> convertTo(TextCodec codec);

    // The text encoded through the codec replaces everything; the history is cleared.
    void setText(const QString& text);

    // Reads the file and shows its text, in the set setLoadCodec chose or else the one its bytes
    // tell (readEffectsText), and a note by the caret names a set other than the locale's; a
    // failure throws and changes nothing. False when the file was still growing: the text is
    // then what it held when it was opened.
    bool loadFromFile(const QString& path);
    // The same for a path as the file system's bytes, which need not be valid UTF-8.
    bool loadFromFile(const std::string& path);
    // Writes the text in its set's form: UTF-16 and UTF-32 as such, every other set byte for byte.
    void saveToFile(const QString& path) const;
    // Every load reads its file in `codec`, or in the set its bytes tell when there is none.
    void setLoadCodec(std::optional<TextCodec> codec);
    // The whole text at once, unless it is the pane's own already: then caret, selection and
    // scroll position stay.
    void replaceText(TextBuffer::Loaded loaded);

    Offset cursorPosition() const;
    Offset anchorPosition() const;
    TextSelection selection() const;
    void setSelection(Offset anchor, Offset position);
    // The caret at `offset` with no selection, its row in the middle of the pane.
    void showCentred(Offset offset);
    // A match found: selected from `from` to the caret at `to`, in view (in the middle of the
    // pane when it was off screen) and the primary selection.
    void selectFound(Offset from, Offset to);
    // A short note by the caret, gone by itself: what a modal box would say, without one.
    void showNote(const QString& text);
    bool hasSelection() const;
    TextBuffer::Snapshot selectedText() const;
    // As a paste: replaces the selection, one undo step.
    void insertBytes(std::string_view bytes);
    // A change that `change` makes to the buffer as one undo step of its own (a Replace All),
    // returning what it did, or nothing when it changed nothing: shown as an undo step is.
    void changeBuffer(const std::function<std::optional<TextBuffer::HistoryStep>(TextBuffer&)>& change);

    // Byte ranges to mark as found, asked at each paint for the span on screen.
    using Highlights = std::function<std::vector<ByteSpan>(Offset from, Offset to)>;
    void setHighlights(Highlights highlights);
    // While a dialog that works on the selection has the keys, the selection still shows, in
    // colours of its own: the window's palette may make an inactive selection invisible.
    void setSelectionShownInactive(bool shown);

    // Entries that a room above adds to the context menu, as a group of their own after the
    // pane's entries and the groups added before: called on each menu as it is made.
    void addMenuGroup(std::function<void(QMenu& menu)> group);

    // In viewport coordinates; a caret or character off screen gets a rectangle outside it.
    QRect cursorRect() const;
    QRect characterRect(Offset offset) const;
    Offset offsetAt(QPoint viewportPoint) const;

    bool caretBlinking() const;
    bool caretShown() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The pane's context menu as it would show now; the caller owns it.
    QMenu* createStandardContextMenu();

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void deleteSelection();

signals:
    void textEdited(TextBuffer::Offset at, TextBuffer::Offset removedBytes, TextBuffer::Offset insertedBytes);
    // The whole text replaced by a load or setText.
    void textReplaced();
    // The text is read in another character set: its bytes are as they were.
    void codecChanged();
    void cursorPositionChanged();
    void selectionChanged();
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void copyAvailable(bool available);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void relayout();
    // Ctrl+wheel and Ctrl++, Ctrl+-, Ctrl+0: the text's size for the run, the first row
    // shown kept at the top.
    void zoom(bool changed);
    void updateScrollBar();
    void ensureCaretVisible();
    void centreOn(Offset offset);
    int visibleRows() const;
    std::optional<int> screenRow(RowPos row) const;
    QRect rectOfUnit(Offset offset, bool wholeCharacter) const;

    Offset snapped(Offset offset) const;
    void moveCaret(Offset position, bool keepAnchor);
    void setCaret(Offset anchor, Offset position);
    void setCaret(const PaneCursor& cursor);
    // Backspace, Delete and their word forms: the selection, or else the bytes from the caret to
    // where `motion` would take it.
    void deleteTowards(CursorMotion motion, TextBuffer::EditKind kind);

    void edit(Offset from, Offset to, std::string_view bytes, TextBuffer::EditKind kind);
    void typeText(const QString& text);
    void takeLoaded(TextBuffer::Loaded loaded);
    void afterHistoryStep(Offset linesBefore, std::optional<TextBuffer::HistoryStep> step);
    void announceHistory();
    void setPrimarySelection();
    // Drag and drop of text: the selection dragged, and text dropped at a point.
    void dragSelection();
    std::optional<Offset> dropPoint(QDropEvent* event);
    void pastePrimarySelection(Offset at);
    // The bytes a paste of `data` inserts; nothing, and a note by the caret, when its text holds
    // a character the codec cannot.
    std::optional<std::string> pastedBytes(const QMimeData* data);
    // Whether every character of `text` fits the codec; the caret's note names the first that does not.
    bool holdsAll(const QString& text);

    // The note after a load in a set other than the locale's.
    void tellCodec(const std::string& lookalike);

    TextCodec m_codec;
    // The file began with its set's byte-order mark, which the text does not hold: the save
    // writes it first.
    bool m_marked = false;
    std::optional<TextCodec> m_loadCodec;
    TextBuffer m_buffer;
    // The undo steps that wrote the text in another set, with the sets before and after.
    struct Conversion {
        std::uint64_t step;
        TextCodec from;
        TextCodec to;
    };
    std::vector<Conversion> m_conversions;
    const Conversion* conversionOf(std::uint64_t step) const;
    void readIn(const TextCodec& codec, TextSelection selection);
    Highlights m_highlights;
    std::vector<std::function<void(QMenu&)>> m_menuGroups;
    // The pane's own parts, which no other room need know of; the names below stand for them.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    PaneLayout& m_layout;         // a cache, filled by const queries too
    CaretBlink& m_blink;
    PaneZoom& m_zoom;
    RowPos& m_top;                // the first row shown
    PaneCursor& m_cursor;
    CaretNote* m_note;
    int m_topIndex = 0;           // the scroll bar's value for m_top
    bool m_syncingScrollBar = false;
    bool m_couldUndo = false;
    bool m_couldRedo = false;
    bool m_selectionShownInactive = false;
    QString m_preedit;
    int m_preeditCursor = 0;
    // Mouse selection: by character, or by word after a double click.
    bool m_dragging = false;
    bool m_byWords = false;
    QPoint m_dragPoint;
    // A press inside the selection: a drag of it once the pointer moves far enough.
    bool m_pressInSelection = false;
    bool m_droppedHere = false;         // the pane's own drag ended in the pane
    bool m_dropHeld = true;             // the pane's set holds every character of the drag over it
    std::optional<Offset> m_dropCaret;  // where a drag over the pane would drop
    QBasicTimer m_autoScroll;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
};
