/*
 * Drives a TextPane through real key, mouse, wheel, input-method, drag-and-drop and accessibility
 * events. It checks the bytes in its buffer, the caret and anchor, scrolling, painting, notes and
 * undo history. Offsets are byte offsets, so one step over a multi-byte character moves by
 * several, and over an escaped byte by one. init() gives every test a fresh pane, and show() loads
 * bytes into it, puts it on screen and waits for it to be exposed and focused. laidOutAsAfresh()
 * compares every character rectangle with those of a pane built anew from the same bytes, and
 * press() turns table strings into key clicks.
 */
#include <clocale>
#include <functional>

#include <QAccessible>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "caretblink.h"
#include "caretnote.h"
#include "linelayout.h"
#include "textpane/textpane.h"
#include "textpane/textpaneaccessibility.h"
#include "textclipboard.h"
#include "textdrop.h"
#include "panetext.h"

using MimeMaker = std::function<QMimeData*()>;
// Lets a factory of mime data be a column in a QTest table. Each call builds a new QMimeData,
// which the test then owns.
Q_DECLARE_METATYPE(MimeMaker)

namespace {

// The size is passed explicitly, so zero bytes inside the text are kept.
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }
// The view points into the QByteArray's storage and is valid only while it lives unchanged.
std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

using Offset = TextBuffer::Offset;

// One step of a key table: a key sequence such as "Ctrl+Right", or "type:" and text to type.
void press(TextPane& pane, const QString& step)
{
    // "type:ab" types the rest of the step as separate key clicks, a then b.
    if (step.startsWith(QLatin1String("type:"))) {
        QTest::keyClicks(&pane, step.mid(5));
        return;
    }
    // Only the first combination of the parsed sequence is used, so "Ctrl+Shift+Left" becomes
    // Key_Left with Ctrl and Shift held.
    const QKeyCombination key = QKeySequence::fromString(step, QKeySequence::PortableText)[0];
    QTest::keyClick(&pane, key.key(), key.keyboardModifiers());
}

}

// The text pane on its own: keys, mouse, undo, input methods, clipboard, long lines and boxes.
class tst_TextPane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settings();
    void keys_data();
    void keys();
    void typesEveryPrintableCharacter_data();
    void typesEveryPrintableCharacter();
    void undoRestoresTextAndCaret_data();
    void undoRestoresTextAndCaret();
    void signalsOfAnEdit();
    void mouse_data();
    void mouse();
    void wheelScrollsByRows();
    void zoomChangesOnlyTheTextSize_data();
    void zoomChangesOnlyTheTextSize();
    void inputMethodPreeditAndCommit();
    void inputMethodQueries();
    void aCharacterTheCharsetCannotHoldIsNotInserted_data();
    void aCharacterTheCharsetCannotHoldIsNotInserted();
    void escapedBytesAreOneStepAndSurviveCopyAndPaste();
    void cutAndPasteAreOneUndoStepEach();
    void longLineWithoutSpacesWrapsAndEveryByteIsReachable();
    void rowsWrapAtTheWidth();
    void pageDownKeepsTheColumnAndScrolls();
    void loadingAnEqualTextKeepsCaretSelectionAndScroll();
    void paintsTextSelectionAndBoxes();
    void caretStopsBlinkingWithoutInput();
    void contextMenuActsOnThePane();
    void shiftF10OpensTheContextMenuAtTheCaret();
    void rightToLeftTextMovesLogically();
    void dragPastTheBottomScrollsAndSelects();
    void pressInsideTheSelectionDragsIt();
    void dropInsertsTextAtThePoint_data();
    void dropInsertsTextAtThePoint();
    void dragHeldAtTheBottomScrolls();
    void aDropTheTargetRefusesIsNoMove();
    void movingTheSelection_data();
    void movingTheSelection();
    void switchingTheSetKeepsBytesHistoryAndCaret();
    void insertsInTheTextsSet_data();
    void insertsInTheTextsSet();
    void theFilesMarkStaysFirst_data();
    void theFilesMarkStaysFirst();

private:
    void show(const QByteArray& text, QSize size = QSize(300, 200));
    // Whether the pane places every character where a pane that laid out its text afresh does.
    void laidOutAsAfresh();
    // Built in init() and destroyed in cleanup(), so no test sees another's text, history or zoom.
    std::unique_ptr<TextPane> m_pane;
};

void tst_TextPane::initTestCase()
{
    installTextPaneAccessibility();
    // The tests' bytes are UTF-8, as the program's locale usually is.
    std::setlocale(LC_ALL, "C.UTF-8");
}

void tst_TextPane::init()
{
    // A pane with its default codec; tests that need another set build their own pane or call
    // setCodec.
    m_pane = std::make_unique<TextPane>();
}

void tst_TextPane::cleanup()
{
    m_pane.reset();
}

void tst_TextPane::show(const QByteArray& text, QSize size)
{
    // The default 300 by 200 pixels is far smaller than the 100 to 300 line texts of the scrolling
    // tests.
    m_pane->resize(size);
    m_pane->replaceText(TextBuffer::fromBytes(view(text)));
    m_pane->show();
    // Waits until the window is exposed, so that geometry, grabs and character rectangles are
    // real.
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_pane->activateWindow();
    m_pane->setFocus();
    // Focus arrives from the window system later, hence the retrying QTRY_VERIFY.
    QTRY_VERIFY(m_pane->hasFocus());
}

void tst_TextPane::laidOutAsAfresh()
{
    TextPane fresh(m_pane->codec());
    // At the pane's zoom, if any: the fresh pane's own font is the size shown.
    fresh.setFont(m_pane->inputMethodQuery(Qt::ImFont).value<QFont>());
    fresh.resize(m_pane->size());
    // The same bytes loaded in one go, so the fresh pane's layout owes nothing to edits.
    fresh.replaceText(TextBuffer::fromBytes(m_pane->buffer().text()));
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // Scrolled to the same value, because the rectangles are compared in viewport coordinates.
    fresh.verticalScrollBar()->setValue(m_pane->verticalScrollBar()->value());
    // The scroll bar counts rows, so equal maxima mean both panes lay out the same number of rows.
    QCOMPARE(m_pane->verticalScrollBar()->maximum(), fresh.verticalScrollBar()->maximum());
    // The bound is inclusive, so the place after the last byte is checked too: a 10-byte text
    // compares 11 rectangles.
    for (Offset at = 0; at <= m_pane->buffer().size(); ++at)
        QCOMPARE(m_pane->characterRect(at), fresh.characterRect(at));
}

void tst_TextPane::settings()
{
    show("x");
    QCOMPARE(m_pane->focusPolicy(), Qt::StrongFocus);
    // The I-beam cursor is set on the viewport, where the text is drawn, not on the scroll area's
    // frame.
    QCOMPARE(m_pane->viewport()->cursor().shape(), Qt::IBeamCursor);
    // The vertical bar is always on and there is no horizontal one, since rows wrap at the width
    // instead of running off sideways.
    QCOMPARE(m_pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m_pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(m_pane->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(m_pane->accessibleName(), QStringLiteral("text pane"));
}

void tst_TextPane::keys_data()
{
    // Each row gives the starting bytes, the anchor and caret as byte offsets, the key steps, and
    // the bytes, anchor and caret expected afterwards.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");

    QTest::newRow("typing") << QByteArray() << 0 << 0 << QStringList{"type:ab"} << QByteArray("ab") << 2 << 2;
    // Enter writes the two bytes CR and LF, so the caret moves from 1 to 3.
    QTest::newRow("Enter inserts CR LF") << QByteArray("ab") << 1 << 1 << QStringList{"Return"} << QByteArray("a\r\nb") << 3 << 3;
    QTest::newRow("keypad Enter too") << QByteArray("ab") << 1 << 1 << QStringList{"Enter"} << QByteArray("a\r\nb") << 3 << 3;
    QTest::newRow("Backspace joins lines") << QByteArray("a\r\nb") << 3 << 3 << QStringList{"Backspace"} << QByteArray("ab") << 1 << 1;
    QTest::newRow("Delete joins lines") << QByteArray("a\r\nb") << 1 << 1 << QStringList{"Del"} << QByteArray("ab") << 1 << 1;
    // CR LF is one step: from 1, Right lands on 3 and never stops between CR and LF.
    QTest::newRow("Right steps over CR LF") << QByteArray("a\r\nb") << 1 << 1 << QStringList{"Right"} << QByteArray("a\r\nb") << 3 << 3;
    QTest::newRow("Left steps over CR LF") << QByteArray("a\r\nb") << 3 << 3 << QStringList{"Left"} << QByteArray("a\r\nb") << 1 << 1;
    // The three bytes before the caret form one grapheme and are removed together, leaving the
    // caret at 0.
    QTest::newRow("Backspace takes a grapheme") << QByteArray("e\xcc\x81x") << 3 << 3 << QStringList{"Backspace"} << QByteArray("x") << 0 << 0;
    QTest::newRow("Delete takes a grapheme") << QByteArray("e\xcc\x81x") << 0 << 0 << QStringList{"Del"} << QByteArray("x") << 0 << 0;
    // Offset 1 falls inside the first character, which ends at 2. The caret is taken as its start,
    // so Right ends at 2 rather than 3.
    QTest::newRow("a caret set inside a character is at its start") << QByteArray("\xc3\xa9x") << 1 << 1 << QStringList{"Right"} << QByteArray("\xc3\xa9x") << 2 << 2;
    QTest::newRow("Right over four bytes") << QByteArray("\xf0\x9f\x98\x80z") << 0 << 0 << QStringList{"Right"} << QByteArray("\xf0\x9f\x98\x80z") << 4 << 4;
    // \xff and \xfe are one escaped byte each: Right moves from 1 to 2, and Delete removes only
    // \xfe.
    QTest::newRow("escaped byte is one step") << QByteArray("a\xff\xfe" "b") << 1 << 1 << QStringList{"Right", "Del"} << QByteArray("a\xff" "b") << 2 << 2;
    // A zero byte is a one-byte character: two Rights reach 2, and Backspace removes the zero.
    QTest::newRow("zero byte is one step") << QByteArray("a\0b", 3) << 0 << 0 << QStringList{"Right", "Right", "Backspace"} << QByteArray("ab") << 1 << 1;
    QTest::newRow("Shift+Right selects, typing replaces") << QByteArray("abc") << 0 << 0 << QStringList{"Shift+Right", "Shift+Right", "type:x"} << QByteArray("xc") << 1 << 1;
    // With anchor 3 and caret 1, Left collapses to the lower end and Right to the higher,
    // whichever end the caret holds.
    QTest::newRow("Left collapses a selection to its start") << QByteArray("abcd") << 3 << 1 << QStringList{"Left"} << QByteArray("abcd") << 1 << 1;
    QTest::newRow("Right collapses a selection to its end") << QByteArray("abcd") << 3 << 1 << QStringList{"Right"} << QByteArray("abcd") << 3 << 3;
    QTest::newRow("Backspace deletes the selection") << QByteArray("abcd") << 1 << 3 << QStringList{"Backspace"} << QByteArray("ad") << 1 << 1;
    QTest::newRow("Ctrl+Right to the next word") << QByteArray("one two") << 0 << 0 << QStringList{"Ctrl+Right"} << QByteArray("one two") << 4 << 4;
    QTest::newRow("Ctrl+Left to the word's start") << QByteArray("one two") << 6 << 6 << QStringList{"Ctrl+Left"} << QByteArray("one two") << 4 << 4;
    // The anchor stays at 7 while the caret goes back to the start of "two" at 4.
    QTest::newRow("Ctrl+Shift+Left selects a word") << QByteArray("one two") << 7 << 7 << QStringList{"Ctrl+Shift+Left"} << QByteArray("one two") << 7 << 4;
    QTest::newRow("Ctrl+Backspace deletes a word") << QByteArray("one two") << 7 << 7 << QStringList{"Ctrl+Backspace"} << QByteArray("one ") << 4 << 4;
    QTest::newRow("Ctrl+Delete deletes a word") << QByteArray("one two") << 0 << 0 << QStringList{"Ctrl+Del"} << QByteArray("two") << 0 << 0;
    // Home works on the row: from 6 on the second line it goes to 5, just after CR LF.
    QTest::newRow("Home and End of the row") << QByteArray("abc\r\ndef") << 6 << 6 << QStringList{"Home"} << QByteArray("abc\r\ndef") << 5 << 5;
    QTest::newRow("End") << QByteArray("abc\r\ndef") << 0 << 0 << QStringList{"End"} << QByteArray("abc\r\ndef") << 3 << 3;
    QTest::newRow("Shift+End selects") << QByteArray("abc\r\ndef") << 1 << 1 << QStringList{"Shift+End"} << QByteArray("abc\r\ndef") << 1 << 3;
    QTest::newRow("Ctrl+End and Ctrl+Home") << QByteArray("abc\r\ndef") << 1 << 1 << QStringList{"Ctrl+End"} << QByteArray("abc\r\ndef") << 8 << 8;
    QTest::newRow("Ctrl+Home") << QByteArray("abc\r\ndef") << 7 << 7 << QStringList{"Ctrl+Home"} << QByteArray("abc\r\ndef") << 0 << 0;
    QTest::newRow("Ctrl+Shift+End selects to the end") << QByteArray("abc\r\ndef") << 2 << 2 << QStringList{"Ctrl+Shift+End"} << QByteArray("abc\r\ndef") << 2 << 8;
    // The middle line "x" is shorter, but the remembered column comes back on the third line,
    // which starts at 6 + 3 = 9. Column 3 there is 12.
    QTest::newRow("Down and Down keep the column") << QByteArray("abcd\r\nx\r\nabcd") << 3 << 3 << QStringList{"Down", "Down"} << QByteArray("abcd\r\nx\r\nabcd") << 12 << 12;
    QTest::newRow("Down then Up comes back") << QByteArray("abcd\r\nx\r\nabcd") << 3 << 3 << QStringList{"Down", "Up"} << QByteArray("abcd\r\nx\r\nabcd") << 3 << 3;
    // On the first row Up goes to the text's start, and on the last row Down goes to its end,
    // rather than doing nothing.
    QTest::newRow("Up on the first row goes to the start") << QByteArray("abcd\r\nx") << 2 << 2 << QStringList{"Up"} << QByteArray("abcd\r\nx") << 0 << 0;
    QTest::newRow("Down on the last row goes to the end") << QByteArray("abcd\r\nxyz") << 7 << 7 << QStringList{"Down"} << QByteArray("abcd\r\nxyz") << 9 << 9;
    QTest::newRow("Shift+Down selects a line") << QByteArray("ab\r\ncd") << 0 << 0 << QStringList{"Shift+Down"} << QByteArray("ab\r\ncd") << 0 << 4;
    // Ctrl+A then a typed z replaces everything, leaving the caret after that one byte.
    QTest::newRow("Ctrl+A and type") << QByteArray("ab\r\ncd") << 1 << 1 << QStringList{"Ctrl+A", "type:z"} << QByteArray("z") << 1 << 1;
    // Ctrl with a letter that has no binding inserts nothing.
    QTest::newRow("Ctrl+letter types nothing") << QByteArray("ab") << 1 << 1 << QStringList{"Ctrl+Q"} << QByteArray("ab") << 1 << 1;
    // The three-byte paragraph separator is an ordinary character, not a line break: Right from 1
    // reaches 4 and Backspace removes it.
    QTest::newRow("a paragraph separator is a character") << QByteArray("a\xe2\x80\xa9" "b") << 1 << 1 << QStringList{"Right", "Backspace"} << QByteArray("ab") << 1 << 1;
}

void tst_TextPane::keys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);
    show(text);
    // setSelection takes the anchor first and then the caret, so a row can start with a backward
    // selection.
    m_pane->setSelection(Offset(anchor), Offset(caret));
    for (const QString& step : steps)
        press(*m_pane, step);
    QCOMPARE(bytes(m_pane->buffer().text()), expected);
    QCOMPARE(m_pane->anchorPosition(), Offset(expectedAnchor));
    QCOMPARE(m_pane->cursorPosition(), Offset(expectedCaret));
}

void tst_TextPane::typesEveryPrintableCharacter_data()
{
    // Each string is one key's text, as X delivers a character that is not on the keyboard.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("expected");
    // A character outside the basic plane arrives as one key text of two UTF-16 units. It must be
    // stored as its four bytes and not as two halves.
    QTest::newRow("a surrogate pair") << QStringList{QString::fromUtf8("\xf0\x9f\x98\x80"), "x"}
                                      << QByteArray("\xf0\x9f\x98\x80x");
    QTest::newRow("an emoji with a skin-tone modifier") << QStringList{QString::fromUtf8("\xf0\x9f\x91\x8d"), QString::fromUtf8("\xf0\x9f\x8f\xbd")}
                                                        << QByteArray("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
    QTest::newRow("a sequence joined by ZWJ") << QStringList{QString::fromUtf8("\xf0\x9f\x91\xa9"), QString(QChar(0x200d)), QString::fromUtf8("\xf0\x9f\x92\xbb")}
                                              << QByteArray("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb");
    QTest::newRow("a zero-width non-joiner") << QStringList{QString::fromUtf8("\xd9\x84"), QString(QChar(0x200c)), QString::fromUtf8("\xd8\xa7")}
                                             << QByteArray("\xd9\x84\xe2\x80\x8c\xd8\xa7");
    QTest::newRow("a combining mark") << QStringList{"e", QString(QChar(0x0301))} << QByteArray("e\xcc\x81");
    QTest::newRow("CJK extension B") << QStringList{QString::fromUtf8("\xf0\xa0\x80\x80")} << QByteArray("\xf0\xa0\x80\x80");
    QTest::newRow("several characters in one key") << QStringList{QString::fromUtf8("\xf0\x9f\x98\x80x\xf0\x9f\x98\x80")}
                                                   << QByteArray("\xf0\x9f\x98\x80x\xf0\x9f\x98\x80");
    // Control characters are typed as nothing, and the pane does not claim their keys from the
    // shortcuts.
    QTest::newRow("no control character") << QStringList{"\x01", "\x1b", "\x7f"} << QByteArray();
    // Surrogate halves sent as separate keys are dropped, not joined into one character.
    QTest::newRow("no lone surrogate") << QStringList{QString(QChar(0xd83d)), QString(QChar(0xde00))} << QByteArray();
}

void tst_TextPane::typesEveryPrintableCharacter()
{
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, expected);
    show("");
    for (const QString& text : keys) {
        // The pane claims what it types from the window's shortcuts, and nothing else.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_unknown, Qt::NoModifier, text);
        // The event starts out ignored, so isAccepted() afterwards tells whether the pane itself
        // claimed the key.
        override.ignore();
        QApplication::sendEvent(m_pane.get(), &override);
        // A key is claimed when its row types something and not claimed when the row types
        // nothing.
        QCOMPARE(override.isAccepted(), !expected.isEmpty());
        // Key_unknown with the text carries the characters, as for a character that no key of the
        // keyboard produces.
        QTest::sendKeyEvent(QTest::Click, m_pane.get(), Qt::Key_unknown, text, Qt::NoModifier);
    }
    QCOMPARE(bytes(m_pane->buffer().text()), expected);
    // The caret ends right after the last byte typed, at the size of the expected bytes.
    QCOMPARE(m_pane->cursorPosition(), Offset(expected.size()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("typed.fxp"));
    // The bytes are saved and read back from disk, so the file holds exactly what was typed, with
    // nothing added.
    m_pane->saveToFile(path);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), expected);
}

void tst_TextPane::undoRestoresTextAndCaret_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<int>("undoneAnchor");
    QTest::addColumn<int>("undoneCaret");
    QTest::addColumn<int>("redoneCaret");

    // Three typed letters are one undo step: undo goes back to "x" with the caret at 1, and redo
    // returns it to 4.
    QTest::newRow("typing is one step") << QByteArray("x") << 1 << 1 << QStringList{"type:abc"} << QByteArray("xabc") << 1 << 1 << 4;
    // Undo restores the selection that was typed over, anchor 1 and caret 3.
    QTest::newRow("typing over a selection") << QByteArray("abcd") << 1 << 3 << QStringList{"type:x"} << QByteArray("axd") << 1 << 3 << 2;
    // The two Backspaces merge into one step, and undo puts the caret back at 3, where they began.
    QTest::newRow("Backspaces are one step") << QByteArray("abc") << 3 << 3 << QStringList{"Backspace", "Backspace"} << QByteArray("a") << 3 << 3 << 1;
    // Enter ends the typing step, so undo removes only the CR LF, leaving "abc" with the caret at
    // 3.
    QTest::newRow("Enter is a step of its own") << QByteArray("ab") << 2 << 2 << QStringList{"type:c", "Return"} << QByteArray("abc\r\n") << 3 << 3 << 5;
    // Delete removes the selected CR LF between 3 and 5; undo restores it together with that
    // selection.
    QTest::newRow("lines joined and split again") << QByteArray("one\r\ntwo\r\nthree") << 3 << 5 << QStringList{"Delete"} << QByteArray("onetwo\r\nthree") << 3 << 5 << 3;
    // Moving with End ends the step, so undo removes only the "y" and leaves the caret at 3.
    QTest::newRow("a move ends the typing step") << QByteArray("ab") << 0 << 0 << QStringList{"type:x", "End", "type:y"} << QByteArray("xaby") << 3 << 3 << 4;
}

void tst_TextPane::undoRestoresTextAndCaret()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, edited);
    QFETCH(int, undoneAnchor);
    QFETCH(int, undoneCaret);
    QFETCH(int, redoneCaret);
    show(text);
    m_pane->setSelection(Offset(anchor), Offset(caret));
    for (const QString& step : edits)
        press(*m_pane, step);
    QCOMPARE(bytes(m_pane->buffer().text()), edited);
    const QByteArray before = bytes(m_pane->buffer().text());

    // Undo goes through Ctrl+Z, so the key binding is checked along with the undo.
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_pane->anchorPosition(), Offset(undoneAnchor));
    QCOMPARE(m_pane->cursorPosition(), Offset(undoneCaret));
    const QByteArray undone = bytes(m_pane->buffer().text());
    // Each row's edits must change the text, so the undo has something to restore.
    QVERIFY(undone != before);

    // The layout after an undo must match one built from scratch.
    laidOutAsAfresh();

    QTest::keyClick(m_pane.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), before);
    QCOMPARE(m_pane->cursorPosition(), Offset(redoneCaret));
    laidOutAsAfresh();
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), undone);
    // Ctrl+Shift+Z redoes just as Ctrl+Y does.
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), before);
}

void tst_TextPane::signalsOfAnEdit()
{
    show("abc");
    QSignalSpy edited(m_pane.get(), &TextPane::textEdited);
    QSignalSpy caret(m_pane.get(), &TextPane::cursorPositionChanged);
    QSignalSpy undoAvailable(m_pane.get(), &TextPane::undoAvailable);
    QSignalSpy copyAvailable(m_pane.get(), &TextPane::copyAvailable);
    QSignalSpy selection(m_pane.get(), &TextPane::selectionChanged);
    QTest::keyClick(m_pane.get(), Qt::Key_Right);
    // Moving the caret with no selection is no selection change.
    QCOMPARE(selection.count(), 0);
    m_pane->setSelection(1, 2);
    QCOMPARE(selection.count(), 1);
    // copyAvailable fires once, with true, when a selection appears.
    QCOMPARE(copyAvailable.count(), 1);
    QCOMPARE(copyAvailable.last().at(0).toBool(), true);
    QTest::keyClicks(m_pane.get(), "xy");
    // Typing "xy" over the selection 1 to 2 is two edits: x replaces one byte at 1, then y is
    // inserted at 2.
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.at(0).at(0).toULongLong(), 1ull);   // at
    QCOMPARE(edited.at(0).at(1).toULongLong(), 1ull);   // removed
    QCOMPARE(edited.at(0).at(2).toULongLong(), 1ull);   // inserted
    QCOMPARE(edited.at(1).at(0).toULongLong(), 2ull);
    QCOMPARE(edited.at(1).at(1).toULongLong(), 0ull);
    // An undo names the span it changed, not the whole text: the "y" goes again.
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    // The undo is reported as one byte removed at 2 with nothing inserted.
    QCOMPARE(edited.count(), 3);
    QCOMPARE(edited.at(2).at(0).toULongLong(), 2ull);
    QCOMPARE(edited.at(2).at(1).toULongLong(), 1ull);
    QCOMPARE(edited.at(2).at(2).toULongLong(), 0ull);
    // After the undo nothing is selected, so copyAvailable has gone to false.
    QCOMPARE(copyAvailable.last().at(0).toBool(), false);
    // undoAvailable fires only when availability changes: once, with true, at the first edit.
    QCOMPARE(undoAvailable.count(), 1);
    QVERIFY(undoAvailable.last().at(0).toBool());
    // Right, the selection, the "y" and the undo each moved it.
    QCOMPARE(caret.count(), 4);
}

void tst_TextPane::mouse_data()
{
    // Points are given as the offset of the character whose left half is hit.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");
    // In "one three\r\nfour five" the line break is 9 and 10 and the second line runs from 11 to
    // 20.
    QTest::newRow("click") << "click 5" << 5 << 5;
    // A click right of the first row's last character puts the caret at 9, the row's end before CR
    // LF.
    QTest::newRow("click past the row's end") << "clickEnd 0" << 9 << 9;
    QTest::newRow("drag") << "press 2, move 6, release 6" << 2 << 6;
    // Dragged from 13 on the second line back to 4 on the first; the anchor stays at 13.
    QTest::newRow("drag backwards across lines") << "press 13, move 4, release 4" << 13 << 4;
    QTest::newRow("shift+click extends") << "click 2, shiftClick 7" << 2 << 7;
    // A double click at 5, inside "three", selects the word from 4 to 9.
    QTest::newRow("double click selects a word") << "double 5" << 4 << 9;
    // After a double click the drag extends by whole words, from the start of "one" to the end of
    // "three": 0 to 9.
    QTest::newRow("double click then drag by words") << "double 1, move 6, release 6" << 0 << 9;
    // A press right after the double click counts as a third click, which selects the second row
    // from 11 to 20.
    QTest::newRow("triple click selects the row") << "double 12, triple 12" << 11 << 20;
}

void tst_TextPane::mouse()
{
    QFETCH(QString, path);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);
    show("one three\r\nfour five");
    QWidget* viewport = m_pane->viewport();
    for (const QString& step : path.split(QStringLiteral(", "))) {
        const QStringList parts = step.split(u' ');
        // The target point is one pixel inside the character's left edge, at its vertical centre.
        const Offset offset = parts.at(1).toULongLong();
        const QRect character = m_pane->characterRect(offset);
        QPoint point(character.left() + 1, character.center().y());
        const QString action = parts.at(0);
        // clickEnd aims 5 pixels from the viewport's right edge, past any text on the row.
        if (action == QLatin1String("clickEnd"))
            point.setX(viewport->width() - 5);
        // A "triple" step is a plain press and release that follows the double click.
        if (action == QLatin1String("click") || action == QLatin1String("clickEnd"))
            QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        else if (action == QLatin1String("shiftClick"))
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, point);
        else if (action == QLatin1String("press"))
            QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        else if (action == QLatin1String("move"))
            QTest::mouseMove(viewport, point);
        else if (action == QLatin1String("release"))
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        else if (action == QLatin1String("double"))
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        else if (action == QLatin1String("triple"))
            QTest::mousePress(viewport, Qt::LeftButton, {}, point), QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    }
    QCOMPARE(m_pane->anchorPosition(), Offset(expectedAnchor));
    QCOMPARE(m_pane->cursorPosition(), Offset(expectedCaret));
}

void tst_TextPane::wheelScrollsByRows()
{
    QByteArray text;
    // 200 lines, far more rows than the 200-pixel pane shows.
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    show(text);
    QScrollBar* bar = m_pane->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > 150);
    const QPoint centre = m_pane->viewport()->rect().center();
    // An angle of -120 is one notch toward the user, which scrolls down.
    QWheelEvent wheel(centre, m_pane->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pane->viewport(), &wheel);
    // One notch moves the bar by wheelScrollLines() rows.
    QCOMPARE(bar->value(), QApplication::wheelScrollLines());
    // The row at the top is the line the scroll bar says.
    const Offset top = m_pane->offsetAt(QPoint(5, 5));
    QCOMPARE(m_pane->buffer().lineOfOffset(top), Offset(QApplication::wheelScrollLines()));
}

void tst_TextPane::zoomChangesOnlyTheTextSize_data()
{
    // Steps are key sequences, "wheel:" and a wheel's angle with Ctrl held, or "plain wheel:"
    // without it; the size is the text's as a factor of the pane's own font.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("factor");
    // One step in makes the text 1.1 times the pane's own font size.
    QTest::newRow("Ctrl++") << QStringList{"Ctrl++"} << 1.1;
    QTest::newRow("Ctrl+Shift++, as the plus is typed") << QStringList{"Ctrl+Shift++"} << 1.1;
    // Two steps in give 1.25 rather than 1.1 × 1.1, so the sizes come from fixed steps, not
    // repeated multiplication.
    QTest::newRow("Ctrl+=, the plus key unshifted") << QStringList{"Ctrl+=", "Ctrl+="} << 1.25;
    QTest::newRow("Ctrl+-") << QStringList{"Ctrl+-"} << 0.9;
    // Ctrl+0 goes back to 1 however many steps came before.
    QTest::newRow("Ctrl+0 goes back to the pane's font") << QStringList{"Ctrl++", "Ctrl++", "Ctrl+0"} << 1.0;
    QTest::newRow("in and out again") << QStringList{"Ctrl+-", "Ctrl+-", "Ctrl++", "Ctrl++"} << 1.0;
    // Twenty steps in stop at 4, and twenty steps out stop at 0.5.
    QTest::newRow("up to four times") << QStringList(20, "Ctrl++") << 4.0;
    QTest::newRow("down to half") << QStringList(20, "Ctrl+-") << 0.5;
    QTest::newRow("Ctrl+wheel forward") << QStringList{"wheel:120"} << 1.1;
    // -240 is two notches back: 0.8.
    QTest::newRow("Ctrl+wheel back two notches") << QStringList{"wheel:-240"} << 0.8;
    // Wheel angles smaller than a notch add up: 60 + 30 + 30 = 120 is one step in.
    QTest::newRow("a fine wheel's eighths add up") << QStringList{"wheel:60", "wheel:30", "wheel:30"} << 1.1;
    QTest::newRow("a wheel without Ctrl scrolls") << QStringList{"plain wheel:-120"} << 1.0;
}

void tst_TextPane::zoomChangesOnlyTheTextSize()
{
    QFETCH(QStringList, steps);
    QFETCH(double, factor);
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    show(text);
    QFont formFont = m_pane->font();
    // A point size of 10 makes the expected size exactly 10 × factor.
    formFont.setPointSize(10);
    m_pane->setFont(formFont);
    QScrollBar* bar = m_pane->verticalScrollBar();
    // The top row is set to 50, so the check at the end can see whether zooming kept it there.
    bar->setValue(50);
    // The caret's height stands for the height of a row.
    const int rowHeight = m_pane->cursorRect().height();
    const QSize size = m_pane->size();
    const QPoint centre = m_pane->viewport()->rect().center();
    for (const QString& step : steps) {
        if (step.contains(QLatin1String("wheel:"))) {
            // A "plain" wheel carries no modifier and must scroll instead of zooming.
            const Qt::KeyboardModifiers modifiers = step.startsWith(QLatin1String("plain")) ? Qt::NoModifier : Qt::ControlModifier;
            QWheelEvent wheel(centre, m_pane->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, step.section(u':', 1).toInt()),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_pane->viewport(), &wheel);
        } else {
            press(*m_pane, step);
        }
    }
    // The text's font is the pane's at the new size; the pane itself keeps its font and size.
    const QFont shown = m_pane->inputMethodQuery(Qt::ImFont).value<QFont>();
    QCOMPARE(shown.pointSizeF(), 10 * factor);
    QCOMPARE(shown.family(), formFont.family());
    QCOMPARE(shown.bold(), formFont.bold());
    QCOMPARE(m_pane->font(), formFont);
    QCOMPARE(m_pane->size(), size);
    // Rows grow taller or shorter with the zoom, and come back to the same height at 1.
    if (factor > 1)
        QVERIFY(m_pane->cursorRect().height() > rowHeight);
    else if (factor < 1)
        QVERIFY(m_pane->cursorRect().height() < rowHeight);
    else
        QCOMPARE(m_pane->cursorRect().height(), rowHeight);
    // The line at the top stays there, unless the wheel scrolled.
    if (!steps.front().startsWith(QLatin1String("plain"))) {
        QCOMPARE(m_pane->buffer().lineOfOffset(m_pane->offsetAt(QPoint(5, 5))), Offset(50));
        QCOMPARE(bar->value(), 50);
    }
    // A zoom relays out every row, and the result must match a fresh pane built at the zoomed
    // font.
    laidOutAsAfresh();
}

void tst_TextPane::inputMethodPreeditAndCommit()
{
    show("ab cd");
    // The selection 3 to 5 is "cd", which the commit below replaces.
    m_pane->setSelection(3, 5);
    const int caretX = m_pane->cursorRect().x();
    // A preedit of "ni" sends nothing to the buffer.
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(m_pane.get(), &preedit);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("ab cd"));
    // Shown in place: what follows moves on by the composed text.
    QVERIFY(m_pane->cursorRect().x() > caretX);
    // The caret stays at the selection's end while the preedit is shown.
    QCOMPARE(m_pane->cursorPosition(), Offset(5));
    QInputMethodEvent commit;
    // The commit replaces "cd" with a three-byte character, putting the caret at 3 + 3 = 6.
    commit.setCommitString(QString::fromUtf8("\xe4\xbd\xa0"));
    QApplication::sendEvent(m_pane.get(), &commit);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("ab \xe4\xbd\xa0"));
    QCOMPARE(m_pane->cursorPosition(), Offset(6));
    // A replacement counts units around the caret: the character before it goes.
    QInputMethodEvent replace;
    replace.setCommitString(QStringLiteral("X"), -1, 1);
    QApplication::sendEvent(m_pane.get(), &replace);
    // All three bytes of that character go, although the replacement counted a single unit.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("ab X"));
    // One undo takes back only the replacement.
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("ab \xe4\xbd\xa0"));
}

void tst_TextPane::inputMethodQueries()
{
    show("first\r\nsecond \xc3\xa9t\xc3\xa9");
    // The second line starts at byte 7, so the selection 9 to 14 lies inside it.
    m_pane->setSelection(9, 14);
    QVERIFY(m_pane->testAttribute(Qt::WA_InputMethodEnabled));
    // The surrounding text is the caret's line alone, without the first line or the break.
    QCOMPARE(m_pane->inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf8("second \xc3\xa9t\xc3\xa9"));
    // Positions count from the line's start at 7: caret 14 gives 7 and anchor 9 gives 2. Both lie
    // before the line's non-ASCII bytes, so bytes and characters agree here.
    QCOMPARE(m_pane->inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
    QCOMPARE(m_pane->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 2);
    QCOMPARE(m_pane->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString::fromUtf8("cond "));
    QCOMPARE(m_pane->inputMethodQuery(Qt::ImCursorRectangle).toRect(), m_pane->cursorRect());
    QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
}

void tst_TextPane::escapedBytesAreOneStepAndSurviveCopyAndPaste()
{
    // The six bytes include \xff, a zero and \xc3 followed by "(". Each Right moves one byte, so
    // each of them is its own character.
    const QByteArray text("a\xff\x00\xc3(b", 6);
    show(text);
    for (int offset = 1; offset <= 6; ++offset) {
        QTest::keyClick(m_pane.get(), Qt::Key_Right);
        QCOMPARE(m_pane->cursorPosition(), Offset(offset));
    }
    QTest::keyClick(m_pane.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_pane.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(m_pane.get(), Qt::Key_End, Qt::ControlModifier);
    // Select all, copy, go to the end and paste: the bytes come back exactly, doubling the text,
    // escaped ones included.
    QTest::keyClick(m_pane.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), text + text);
    // Shift+Insert pastes as well.
    QTest::keyClick(m_pane.get(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), text + text + text);
}

void tst_TextPane::cutAndPasteAreOneUndoStepEach()
{
    show("one two three");
    m_pane->setSelection(4, 8);
    // Ctrl+X cuts "two " and puts it on the clipboard as text.
    QTest::keyClick(m_pane.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one three"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two "));
    // Setting plain text replaces the pane's own bytes on the clipboard, so this paste goes the
    // other-program way, with each LF made CR LF.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\n"));
    QTest::keyClick(m_pane.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one x\r\ny\r\nthree"));
    // The pasted "x\r\ny\r\n" is 6 bytes, so the caret ends at 4 + 6 = 10.
    QCOMPARE(m_pane->cursorPosition(), Offset(10));
    m_pane->undo();
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one three"));
    // The second undo takes back the cut and restores its selection, 4 to 8.
    m_pane->undo();
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one two three"));
    QCOMPARE(m_pane->anchorPosition(), Offset(4));
    QCOMPARE(m_pane->cursorPosition(), Offset(8));
    m_pane->setSelection(0, 3);
    // Shift+Delete cuts, as the clipboard then shows.
    QTest::keyClick(m_pane.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray(" two three"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one"));
}

void tst_TextPane::longLineWithoutSpacesWrapsAndEveryByteIsReachable()
{
    QByteArray line;
    // One line of 2^20 bytes with no space to break at.
    line.reserve(1 << 20);
    while (line.size() < (1 << 20))
        line += "abcdefghijklmnopqrstuvwxyz0123456789";
    // Truncated to exactly 2^20, since the 36-byte pattern does not divide it.
    line.truncate(1 << 20);
    show(line + "\r\nend");
    const int rowHeight = m_pane->cursorRect().height();
    // Wrapped: the first screen is all one line.
    const Offset belowTop = m_pane->offsetAt(QPoint(5, 5 + 3 * rowHeight));
    QCOMPARE(m_pane->buffer().lineOfOffset(belowTop), Offset(0));
    QVERIFY(belowTop > 3);

    // Across the places where the line is cut, each step is one byte, both ways.
    for (const Offset cut : {Offset(4096), Offset(8192), Offset(1 << 19), Offset((1 << 20) - 4096)}) {
        // Starting 5 before each cut, ten Rights must reach cut + 5 one byte at a time with the
        // caret kept in view, and ten Lefts come back to cut - 5.
        m_pane->setSelection(cut - 5, cut - 5);
        for (Offset offset = cut - 4; offset <= cut + 5; ++offset) {
            QTest::keyClick(m_pane.get(), Qt::Key_Right);
            QCOMPARE(m_pane->cursorPosition(), offset);
            QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
        }
        for (Offset offset = cut + 4; offset >= cut - 5; --offset) {
            QTest::keyClick(m_pane.get(), Qt::Key_Left);
            QCOMPARE(m_pane->cursorPosition(), offset);
        }
    }
    // Every byte of a row is hit by the pointer, down to the line's last.
    QTest::keyClick(m_pane.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_pane.get(), Qt::Key_Up);
    QTest::keyClick(m_pane.get(), Qt::Key_End);
    QCOMPARE(m_pane->cursorPosition(), Offset(1 << 20));
    // Each of the last 40 bytes is shown and is hit by a point one pixel inside its left edge.
    for (Offset offset = (1 << 20) - 40; offset < (1 << 20); ++offset) {
        const QRect character = m_pane->characterRect(offset);
        QVERIFY(m_pane->viewport()->rect().contains(character.center()));
        QCOMPARE(m_pane->offsetAt(QPoint(character.left() + 1, character.center().y())), offset);
    }
    // The "!" goes in before CR LF, so the size becomes 2^20 + 2 + 3 + 1.
    QTest::keyClicks(m_pane.get(), "!");
    QCOMPARE(m_pane->buffer().byteAt(1 << 20), '!');
    QCOMPARE(m_pane->buffer().size(), Offset((1 << 20) + 6));
}

void tst_TextPane::rowsWrapAtTheWidth()
{
    // Each word is four letters and a space, five bytes, in a pane only 120 pixels wide.
    show("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp", QSize(120, 200));
    // Rows break at spaces: each row starts a word.
    const int rowHeight = m_pane->cursorRect().height();
    int rows = 0;
    // Samples the left edge of every row shown; a row start that is a multiple of 5 is the start
    // of a word.
    for (int y = 5 + rowHeight / 2; y < m_pane->viewport()->height(); y += rowHeight) {
        const Offset start = m_pane->offsetAt(QPoint(0, y));
        // Stops at the first sample that lies past the text's last row.
        if (start >= m_pane->buffer().size())
            break;
        QVERIFY2(start % 5 == 0, qPrintable(QString::number(start)));
        ++rows;
    }
    QVERIFY(rows > 2);
    // End stays on its row, before the space the row breaks at.
    m_pane->setSelection(0, 0);
    QTest::keyClick(m_pane.get(), Qt::Key_End);
    QCOMPARE(m_pane->cursorRect().y(), m_pane->characterRect(0).y());
    QCOMPARE(m_pane->buffer().byteAt(m_pane->cursorPosition()), ' ');
    // Right past that space, then Home, lands on the second row's start: after 0 and lower on
    // screen.
    QTest::keyClick(m_pane.get(), Qt::Key_Right);
    QTest::keyClick(m_pane.get(), Qt::Key_Home);
    QVERIFY(m_pane->cursorPosition() > 0);
    QVERIFY(m_pane->cursorRect().y() > m_pane->characterRect(0).y());
    // A wider pane holds more on each row: the last word comes up.
    const Offset last = m_pane->buffer().size() - 1;
    const int narrowY = m_pane->characterRect(last).y();
    // The relayout after the resize is waited for with QTRY_VERIFY.
    m_pane->resize(600, 200);
    QTRY_VERIFY(m_pane->characterRect(last).y() < narrowY);
}

void tst_TextPane::pageDownKeepsTheColumnAndScrolls()
{
    QByteArray text;
    // "rowN\r\n" is always 6 bytes, since i % 10 is one digit, so row n starts at byte 6n.
    for (int i = 0; i < 100; ++i)
        text += "row" + QByteArray::number(i % 10) + "\r\n";
    show(text);
    m_pane->setSelection(2, 2);
    // pageStep is the number of rows shown.
    const int rowsShown = m_pane->verticalScrollBar()->pageStep();
    QTest::keyClick(m_pane.get(), Qt::Key_PageDown);
    // Page Down moves one page of rows and keeps column 2, landing at 6 × rowsShown + 2, and it
    // scrolls by the same page.
    QCOMPARE(m_pane->cursorPosition(), Offset(6 * rowsShown + 2));
    QCOMPARE(m_pane->verticalScrollBar()->value(), rowsShown);
    QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
    QTest::keyClick(m_pane.get(), Qt::Key_PageUp);
    QCOMPARE(m_pane->cursorPosition(), Offset(2));
    QCOMPARE(m_pane->verticalScrollBar()->value(), 0);
    // Ctrl+End scrolls to the bottom and keeps the caret in view.
    QTest::keyClick(m_pane.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_pane->verticalScrollBar()->value(), m_pane->verticalScrollBar()->maximum());
    QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
}

void tst_TextPane::loadingAnEqualTextKeepsCaretSelectionAndScroll()
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    show(text);
    m_pane->verticalScrollBar()->setValue(120);
    m_pane->setSelection(1000, 1010);
    // Setting 120 again after the selection makes it the value before the reload, whatever the
    // selection did to the scroll.
    m_pane->verticalScrollBar()->setValue(120);
    QSignalSpy replaced(m_pane.get(), &TextPane::textReplaced);
    // Equal bytes are no replacement: no textReplaced, and the caret, selection and scroll stay.
    m_pane->replaceText(TextBuffer::fromBytes(view(text)));
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(m_pane->verticalScrollBar()->value(), 120);
    QCOMPARE(m_pane->anchorPosition(), Offset(1000));
    QCOMPARE(m_pane->cursorPosition(), Offset(1010));
    // One byte more is a real replacement: the caret goes to 0, the selection and scroll are
    // cleared, and there is no undo.
    m_pane->replaceText(TextBuffer::fromBytes(view(text + "x")));
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(m_pane->verticalScrollBar()->value(), 0);
    QCOMPARE(m_pane->cursorPosition(), Offset(0));
    QVERIFY(!m_pane->hasSelection());
    QVERIFY(!m_pane->buffer().canUndo());
}

void tst_TextPane::paintsTextSelectionAndBoxes()
{
    QPalette palette = m_pane->palette();
    // Pure, distinct colours, so the pixels can be told apart by colour alone.
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::Highlight, Qt::blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_pane->setPalette(palette);
    show("text \xff\x01 more\r\nsecond line");
    // In "text \xff\x01 more" the boxes are 5 and 6, and the selection 10 to 18 covers "re", the
    // break at 12 and 13, and "seco".
    m_pane->setSelection(10, 18);
    QImage image = m_pane->viewport()->grab().toImage();
    // Text is antialiased: a pixel counts for the colour it is mostly.
    const auto count = [&](QRect area, QColor colour) {
        int n = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const QColor pixel(image.pixel(x, y));
                n += std::abs(pixel.red() - colour.red()) < 80 && std::abs(pixel.green() - colour.green()) < 80 &&
                     std::abs(pixel.blue() - colour.blue()) < 80;
            }
        return n;
    };
    const QRect firstWord = m_pane->characterRect(0).united(m_pane->characterRect(3));
    QVERIFY(count(firstWord, Qt::red) > 5);
    const QRect selected = m_pane->characterRect(14).united(m_pane->characterRect(17));
    // At least a third of the selected "seco" is highlight blue, with white text drawn over it.
    QVERIFY(count(selected, Qt::blue) > selected.width() * selected.height() / 3);
    QVERIFY(count(selected, Qt::white) > 5);
    // The selected line break: a selected space after the line's last character.
    const QRect last = m_pane->characterRect(11);
    // A strip 2 pixels wide just right of "e" at 11, inset 2 pixels at the top and bottom, must be
    // entirely blue.
    const QRect lineBreak(last.right() + 2, last.top() + 2, 2, last.height() - 4);
    QCOMPARE(count(lineBreak, Qt::blue), lineBreak.width() * lineBreak.height());
    // A box for each byte that is not text, wider than a space, its frame in the text colour.
    const QRect box = m_pane->characterRect(5);
    // The box for byte 5 is wider than the space at 4, drawn in red, and byte 6 starts after it.
    QVERIFY(box.width() > m_pane->characterRect(4).width());
    QVERIFY(count(box, Qt::red) > box.height());
    QVERIFY(m_pane->characterRect(6).left() >= box.right());

    // Where a long line is cut into segments there is no line break: nothing selected after the
    // segment's last character.
    show(QByteArray(3 * TextPane::Offset(LineLayout::segmentBytes) / 2, 'a'));
    const Offset lastOfSegment = LineLayout::segmentBytes - 1;
    m_pane->setSelection(lastOfSegment - 100, lastOfSegment + 100);
    image = m_pane->viewport()->grab().toImage();
    const QRect beforeCut = m_pane->characterRect(lastOfSegment);
    // The byte after the segment's last starts a new row.
    QVERIFY(m_pane->characterRect(lastOfSegment + 1).top() > beforeCut.top());
    QVERIFY2(beforeCut.right() + 8 < m_pane->viewport()->width(), "the segment's last row must be short");
    QVERIFY(count(beforeCut, Qt::blue) > 0);
    const QRect afterCut(beforeCut.right() + 2, beforeCut.top() + 2, 2, beforeCut.height() - 4);
    // Nothing right of the segment's last character is blue, although the selection runs on past
    // it.
    QCOMPARE(count(afterCut, Qt::blue), 0);
}

void tst_TextPane::caretStopsBlinkingWithoutInput()
{
    show("x");
    QVERIFY(m_pane->caretBlinking());
    // Solid after ten seconds: shown, and no timer left to wake the program.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pane->caretBlinking(), CaretBlink::blinkTimeoutMs + 2000);
    QVERIFY(m_pane->caretShown());
    // Any key starts the blinking again.
    QTest::keyClick(m_pane.get(), Qt::Key_Left);
    QVERIFY(m_pane->caretBlinking());
    // Without focus the caret neither blinks nor shows.
    m_pane->clearFocus();
    QVERIFY(!m_pane->caretBlinking());
    QVERIFY(!m_pane->caretShown());
}

void tst_TextPane::contextMenuActsOnThePane()
{
    show("one two");
    m_pane->setSelection(0, 3);
    QStringList enabled;
    // The menu runs its own event loop inside sendEvent, and this zero timer fires within that
    // loop to read the menu and act on it.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Labels are kept without the & of their mnemonics and without the shortcut after the tab.
        for (QAction* action : menu->actions())
            if (action->isEnabled() && !action->isSeparator())
                enabled << action->text().remove(u'&').section(u'\t', 0, 0);
        // Delete is triggered by its label's start, acting on the selection 0 to 3.
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&').startsWith(QLatin1String("Delete")))
                action->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, m_pane->characterRect(1).center(),
                            m_pane->viewport()->mapToGlobal(m_pane->characterRect(1).center()));
    QApplication::sendEvent(m_pane->viewport(), &event);
    QVERIFY(enabled.contains(QStringLiteral("Copy")));
    QVERIFY(enabled.contains(QStringLiteral("Cut")));
    QVERIFY(!enabled.contains(QStringLiteral("Undo")));
    // "one" is gone: the action worked on the pane's selection.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray(" two"));
}

void tst_TextPane::shiftF10OpensTheContextMenuAtTheCaret()
{
    show("one\r\ntwo three");
    // The caret is at 9, the start of "three".
    m_pane->setSelection(9, 9);
    bool opened = false;
    QPoint menuAt;
    QStringList actions;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no popup is up yet, the timer gives up and opened stays false, so the QTRY below
        // fails.
        if (!menu)
            return;
        opened = true;
        menuAt = menu->pos();
        // Actions are checked by their object names.
        for (QAction* action : menu->actions())
            actions << action->objectName();
        menu->close();
    });
    QTest::keyClick(m_pane.get(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(opened);
    // The menu opens at the caret's centre, mapped to global coordinates.
    QCOMPARE(menuAt, m_pane->viewport()->mapToGlobal(m_pane->cursorRect().center()));
    QVERIFY(actions.contains(QStringLiteral("edit-paste")));
    // Opening and closing the menu leaves the text unchanged.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one\r\ntwo three"));
}

void tst_TextPane::rightToLeftTextMovesLogically()
{
    // Hebrew alef, bet, gimel: two bytes each, laid out from the right.
    show("\xd7\x90\xd7\x91\xd7\x92\r\nabc");
    // The caret at 0 stands at the right of the right-to-left line.
    const int first = m_pane->cursorRect().x();
    QTest::keyClick(m_pane.get(), Qt::Key_Right);
    // Right moves one character forward in the text, 2 bytes, while the caret moves left on
    // screen.
    QCOMPARE(m_pane->cursorPosition(), Offset(2));
    QVERIFY(m_pane->cursorRect().x() < first);
    QVERIFY(first > m_pane->viewport()->width() / 2);
    // End goes to 6, the line's end, which is shown well left of the start.
    QTest::keyClick(m_pane.get(), Qt::Key_End);
    QCOMPARE(m_pane->cursorPosition(), Offset(6));
    QVERIFY(m_pane->cursorRect().x() < first - 10);
    // A right-to-left character starts at its right edge.
    const QRect gimel = m_pane->characterRect(4);
    // Near gimel's right edge the offset is its own, 4; near its left edge it is 6, the next
    // character's start.
    QCOMPARE(m_pane->offsetAt(QPoint(gimel.right() - 1, gimel.center().y())), Offset(4));
    QCOMPARE(m_pane->offsetAt(QPoint(gimel.left() + 1, gimel.center().y())), Offset(6));
}

void tst_TextPane::dragPastTheBottomScrollsAndSelects()
{
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    show(text);
    QWidget* viewport = m_pane->viewport();
    // The press is at byte 2, and the move goes 20 pixels below the viewport.
    QTest::mousePress(viewport, Qt::LeftButton, {}, m_pane->characterRect(2).center());
    QTest::mouseMove(viewport, QPoint(20, viewport->height() + 20));
    // Scrolling goes on while the pointer stays below, with no further moves.
    QTRY_VERIFY(m_pane->verticalScrollBar()->value() > 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() + 20));
    const int scrolled = m_pane->verticalScrollBar()->value();
    QCOMPARE(m_pane->anchorPosition(), Offset(2));
    // The caret follows the pointer below the last row shown.
    QVERIFY(m_pane->buffer().lineOfOffset(m_pane->cursorPosition()) > Offset(scrolled + 5));
    QVERIFY(viewport->rect().contains(m_pane->cursorRect()));
    // Released, the bar is still after 150 ms: scrolling stopped with the button.
    QTest::qWait(150);
    QCOMPARE(m_pane->verticalScrollBar()->value(), scrolled);
}

void tst_TextPane::pressInsideTheSelectionDragsIt()
{
    show("one \xfftwo three");
    // The selection 4 to 8 is the escaped byte \xff and "two".
    m_pane->setSelection(4, 8);
    QWidget* viewport = m_pane->viewport();
    const QPoint inside = m_pane->characterRect(6).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, inside);
    // Short of the drag distance the pointer only wavers.
    QTest::mouseMove(viewport, inside + QPoint(1, 0));
    // One pixel of movement makes no QDrag yet.
    QVERIFY(!m_pane->findChild<QDrag*>());
    // Past startDragDistance the pane starts a drag, which is found as its child.
    QTest::mouseMove(viewport, inside + QPoint(QApplication::startDragDistance() + 2, 0));
    // The drag carries the selected bytes as the clipboard does: the escaped byte as it is.
    auto* drag = m_pane->findChild<QDrag*>();
    QVERIFY(drag);
    QCOMPARE(drag->mimeData()->data(textPaneBytesMimeTypeFor(m_pane->codec())), QByteArray("\xfftwo"));
    // The text form shows the escaped byte as U+FFFD.
    QCOMPARE(drag->mimeData()->text(), QString::fromUtf8("\xef\xbf\xbdtwo"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside + QPoint(20, 0));
    // Nothing took the drop: the selection is as it was, not one made by the pointer.
    QCOMPARE(m_pane->anchorPosition(), Offset(4));
    QCOMPARE(m_pane->cursorPosition(), Offset(8));
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one \xfftwo three"));

    // A click inside the selection that never moves puts the caret there.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, m_pane->characterRect(6).topLeft() + QPoint(1, 2));
    QVERIFY(!m_pane->hasSelection());
    QCOMPARE(m_pane->cursorPosition(), Offset(6));
}


void tst_TextPane::dropInsertsTextAtThePoint_data()
{
    QTest::addColumn<MimeMaker>("data");
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("taken");
    QTest::addColumn<QByteArray>("expected");
    const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;
    // Wraps a text in a factory that builds a fresh QMimeData carrying it on each call.
    const auto text = [](const QString& text) {
        return MimeMaker([text] {
            auto* data = new QMimeData;
            data->setText(text);
            return data;
        });
    };
    // Every row drops at 4, between "one " and "two".
    QTest::newRow("another program's text, its line breaks made CR LF")
        << text("x\ny\r\nz") << Qt::DropActions(Qt::CopyAction) << Qt::CopyAction << QByteArray("one x\r\ny\r\nztwo");
    QTest::newRow("moved from another program, which removes it there")
        << text("x") << Qt::DropActions(Qt::MoveAction) << Qt::MoveAction << QByteArray("one xtwo");
    // Offered both ways, another program's text is copied, as Qt proposes.
    QTest::newRow("the program's own bytes from another window, escaped bytes and all")
        << MimeMaker([] {
               auto* data = new QMimeData;
               // The bytes go in exactly as given, so the result is 4 + 4 + 3 = 11 bytes, with the
               // zero kept by the explicit lengths.
               data->setData(textPaneBytesMimeType, QByteArray("\xff\0\r\n", 4));
               data->setText(QStringLiteral("unused"));
               return data;
           })
        << copyOrMove << Qt::CopyAction << QByteArray("one \xff\0\r\ntwo", 11);
    // With URLs present the pane refuses the drag, even though text comes along.
    QTest::newRow("a file's address is the window's to open, not text")
        << MimeMaker([] {
               auto* data = new QMimeData;
               data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/effects.fxp"))});
               data->setText(QStringLiteral("/tmp/effects.fxp"));
               return data;
           })
        << Qt::DropActions(Qt::CopyAction) << Qt::IgnoreAction << QByteArray("one two");
    QTest::newRow("no text at all") << MimeMaker([] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), "png");
        return data;
    }) << Qt::DropActions(Qt::CopyAction) << Qt::IgnoreAction << QByteArray("one two");
}

void tst_TextPane::dropInsertsTextAtThePoint()
{
    QFETCH(MimeMaker, data);
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);
    QFETCH(QByteArray, expected);
    show("one two");
    // A selection of 0 to 2 before the drop, which the undo must bring back.
    m_pane->setSelection(0, 2);
    const std::unique_ptr<QMimeData> mime(data());
    const QPoint at = m_pane->characterRect(4).topLeft() + QPoint(1, 2);
    // An event that is not accepted counts as no action, whatever its dropAction says.
    const auto action = [](const QDropEvent& event) { return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction; };
    QDragEnterEvent enter(at, offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pane->viewport(), &enter);
    QCOMPARE(action(enter), taken);
    // Refused at enter, so no move or drop is sent.
    if (taken == Qt::IgnoreAction)
        return;
    QDragMoveEvent move(at, offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pane->viewport(), &move);
    QCOMPARE(action(move), taken);
    QDropEvent drop(at, offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pane->viewport(), &drop);
    QCOMPARE(action(drop), taken);
    QCOMPARE(bytes(m_pane->buffer().text()), expected);
    // The dropped text is selected where it landed; the selection before is one undo away.
    QCOMPARE(m_pane->anchorPosition(), Offset(4));
    // The dropped bytes end before "two", which is 3 bytes before the end: for "one xtwo" that is
    // 8 - 3 = 5.
    QCOMPARE(m_pane->cursorPosition(), Offset(expected.size() - 3));
    // One undo takes back the whole drop.
    m_pane->undo();
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one two"));
    QCOMPARE(m_pane->anchorPosition(), Offset(0));
    QCOMPARE(m_pane->cursorPosition(), Offset(2));
}

void tst_TextPane::dragHeldAtTheBottomScrolls()
{
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    show(text);
    QMimeData data;
    data.setText(QStringLiteral("x"));
    QWidget* viewport = m_pane->viewport();
    // 2 pixels above the bottom edge, still inside the viewport.
    const QPoint bottom(20, viewport->height() - 2);
    QDragEnterEvent enter(bottom, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    // Held there with no further events, the pane keeps scrolling.
    QTRY_VERIFY(m_pane->verticalScrollBar()->value() > 3);
    // Away from the edge it stops, and the text lands where the pointer is, on the rows now shown.
    const QPoint middle(3, viewport->height() / 2);
    QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    const int scrolled = m_pane->verticalScrollBar()->value();
    QTest::qWait(150);
    QCOMPARE(m_pane->verticalScrollBar()->value(), scrolled);
    // Taken after scrolling has stopped, so the drop must land at this same offset.
    const Offset at = m_pane->offsetAt(middle);
    QVERIFY(m_pane->buffer().lineOfOffset(at) > Offset(scrolled));
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCOMPARE(m_pane->buffer().byteAt(at), 'x');
}

// The selection of one pane dragged, a move, into a second one (as in a second window) whose set
// cannot hold it: the target refuses the drop with its note and answers it as no action, and the
// text stays in the source. Between two programs the source takes the action from the target's
// answer to the drag over it, not from the drop, so that answer is never a move either.
void tst_TextPane::aDropTheTargetRefusesIsNoMove()
{
    show("one \xce\xa9 two");
    // The selection 4 to 6 is the two bytes of the character the note names below.
    m_pane->setSelection(4, 6);
    TextPane target(TextCodec("WINDOWS-1252"));
    target.replaceText(TextBuffer::fromBytes("abc"));
    target.resize(300, 200);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));

    // The mime data is built as the pane's own drag builds it, from the selected text and codec.
    const std::unique_ptr<QMimeData> mime = clipboardData(m_pane->selectedText(), m_pane->codec());
    const QPoint at = target.characterRect(1).center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // A drag of a selection proposes a move; Shift has Qt propose one here.
    QDragEnterEvent enter(at, offered, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(target.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // Accepted, but answered as a copy at enter and again at the move, though a move was proposed.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(at, offered, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target.viewport(), &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, offered, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target.viewport(), &drop);
    // Only at the drop does the target refuse: the drop is not accepted and its action is
    // IgnoreAction.
    QVERIFY(!drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);

    QCOMPARE(bytes(target.buffer().text()), QByteArray("abc"));
    auto* note = target.findChild<CaretNote*>();
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString::fromUtf8("The character \u201c\u03a9\u201d (U+03A9) is not in the character set WINDOWS-1252."));
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one \xce\xa9 two"));
    QCOMPARE(m_pane->anchorPosition(), Offset(4));
    QCOMPARE(m_pane->cursorPosition(), Offset(6));

    // A text the target holds still moves as proposed.
    m_pane->setSelection(0, 3);
    const std::unique_ptr<QMimeData> held = clipboardData(m_pane->selectedText(), m_pane->codec());
    QDragEnterEvent heldEnter(at, offered, held.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target.viewport(), &heldEnter);
    // This time enter answers with the proposed move.
    QCOMPARE(heldEnter.dropAction(), Qt::MoveAction);
    QDropEvent heldDrop(at, offered, held.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(target.viewport(), &heldDrop);
    QVERIFY(heldDrop.isAccepted());
    QCOMPARE(heldDrop.dropAction(), Qt::MoveAction);
    // Dropped at byte 1, "one" lands after "a".
    QCOMPARE(bytes(target.buffer().text()), QByteArray("aonebc"));
}

void tst_TextPane::movingTheSelection_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("expected");   // empty: nothing moves
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    // Moving "one ", 0 to 4, to 8 gives "two one three", with the moved bytes then at 4 to 8.
    QTest::newRow("forward") << 0 << 4 << 8 << QByteArray("two one three") << 4 << 8;
    // Moving "three", 8 to 13, back to 4 leaves it selected from 4 to 9.
    QTest::newRow("backward") << 8 << 13 << 4 << QByteArray("one threetwo ") << 4 << 9;
    QTest::newRow("to the end") << 0 << 3 << 13 << QByteArray(" two threeone") << 10 << 13;
    QTest::newRow("to the start") << 4 << 7 << 0 << QByteArray("twoone  three") << 0 << 3;
    // A drop point inside the selection, or at either of its ends, is no move: movedTo returns
    // nothing.
    QTest::newRow("into itself") << 4 << 8 << 6 << QByteArray() << 0 << 0;
    QTest::newRow("onto its own start") << 4 << 8 << 4 << QByteArray() << 0 << 0;
    QTest::newRow("onto its own end") << 4 << 8 << 8 << QByteArray() << 0 << 0;
}

void tst_TextPane::movingTheSelection()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, at);
    QFETCH(QByteArray, expected);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    TextBuffer buffer;
    // The buffer holds the text as loaded, and the single undo below must bring it back.
    buffer.takeLoaded(TextBuffer::fromBytes("one two three"));
    const std::optional<TextDrop> drop = movedTo(buffer, Offset(from), Offset(to), Offset(at));
    QCOMPARE(drop.has_value(), !expected.isEmpty());
    if (!drop)
        return;
    // One edit of the span between the selection and the drop point: one undo step.
    buffer.replace(drop->from, drop->to, drop->bytes);
    QCOMPARE(bytes(buffer.text()), expected);
    QCOMPARE(drop->selectionStart, Offset(selectionStart));
    QCOMPARE(drop->selectionEnd, Offset(selectionEnd));
    // The selection the drop reports covers exactly the moved bytes.
    QCOMPARE(bytes(buffer.text(drop->selectionStart, drop->selectionEnd)), QByteArray("one two three").mid(from, to - from));
    buffer.undo();
    QCOMPARE(bytes(buffer.text()), QByteArray("one two three"));
}

// Typed by key, committed by an input method or pasted as another program's text: a character
// outside an ISO-8859-1 text's set leaves the text, caret, selection and history as they were,
// and a note by the caret names it.
void tst_TextPane::aCharacterTheCharsetCannotHoldIsNotInserted_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("note");
    const QString euro = QStringLiteral("The character \u201c\u20ac\u201d (U+20AC) is not in the character set ISO-8859-1.");
    QTest::newRow("typed euro") << "key" << u"\u20ac"_qs << QByteArray("ab") << euro;
    // é is in the set, so it replaces the selected "b" with the byte \xe9.
    QTest::newRow("typed letter of the set") << "key" << u"\u00e9"_qs << QByteArray("a\xe9") << QString();
    // One unheld character refuses the whole commit, the x along with it.
    QTest::newRow("committed euro") << "commit" << u"x\u20ac"_qs << QByteArray("ab") << euro;
    QTest::newRow("committed emoji")
        << "commit" << u"\U0001F386"_qs << QByteArray("ab")
        << QStringLiteral("The character \u201c\U0001F386\u201d (U+1F386) is not in the character set ISO-8859-1.");
    QTest::newRow("committed letters of the set") << "commit" << u"\u00fc\u00df"_qs << QByteArray("a\xfc\xdf") << QString();
    QTest::newRow("pasted text with a euro") << "paste" << u"5 \u20ac\n"_qs << QByteArray("ab") << euro;
    // Pasted text gets CR LF like any other program's text.
    QTest::newRow("pasted text of the set") << "paste" << u"\u00e9\n"_qs << QByteArray("a\xe9\r\n") << QString();
}

void tst_TextPane::aCharacterTheCharsetCannotHoldIsNotInserted()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QByteArray, expected);
    QFETCH(QString, note);
    // Replaces the pane from init() with one whose codec is ISO-8859-1.
    m_pane = std::make_unique<TextPane>(TextCodec("ISO-8859-1"));
    show("ab");
    m_pane->setSelection(1, 2);
    if (how == "key") {
        // A key carrying only text, as for a character no key of the keyboard produces.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, input);
        QApplication::sendEvent(m_pane.get(), &press);
    } else if (how == "commit") {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(m_pane.get(), &commit);
    } else {
        QGuiApplication::clipboard()->setText(input);
        m_pane->paste();
    }
    QCOMPARE(bytes(m_pane->buffer().text()), expected);
    // The note exists as a child even when nothing was refused; it is then hidden.
    auto* shown = m_pane->findChild<CaretNote*>();
    QVERIFY(shown);
    if (note.isEmpty()) {
        QVERIFY(!shown->isVisible());
        return;
    }
    // When refused, the selection stays 1 to 2 and no undo step is added.
    QCOMPARE(m_pane->anchorPosition(), Offset(1));
    QCOMPARE(m_pane->cursorPosition(), Offset(2));
    QVERIFY(!m_pane->buffer().canUndo());
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), note);
    // By the caret, inside the pane, and no box took the focus.
    QVERIFY(m_pane->viewport()->rect().contains(shown->geometry()));
    QVERIFY(qAbs(shown->geometry().top() - m_pane->cursorRect().bottom()) < 10 ||
            qAbs(shown->geometry().bottom() - m_pane->cursorRect().top()) < 10);
    QVERIFY(m_pane->hasFocus());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The same bytes read in another set: nothing changes in the text or its history, the caret
// stays on its bytes at a character's start, and the rows are those a fresh pane would lay out.
void tst_TextPane::switchingTheSetKeepsBytesHistoryAndCaret()
{
    show("Gr\xc3\xbc\xc3\x9f" "e\r\nzwei");
    // The first line ends at 7 and CR LF takes 7 and 8, so 10 is just after "z", where the "!"
    // goes.
    m_pane->setSelection(10, 10);
    QTest::keyClicks(m_pane.get(), "!");
    const QByteArray typed("Gr\xc3\xbc\xc3\x9f" "e\r\nz!wei");
    QCOMPARE(bytes(m_pane->buffer().text()), typed);
    QSignalSpy changed(m_pane.get(), &TextPane::codecChanged);
    QSignalSpy edited(m_pane.get(), &TextPane::textEdited);
    QSignalSpy undoable(m_pane.get(), &TextPane::undoAvailable);

    // In Windows-1252 each byte is a character: the caret may stand between C3 and BC.
    m_pane->setCodec(*TextCodec::find("WINDOWS-1252"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_pane->codec().charsetName(), std::string("WINDOWS-1252"));
    // The shown text is the same bytes, each read as a Windows-1252 character.
    QCOMPARE(paneText(*m_pane), QString::fromUtf8("Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8" "e\r\nz!wei"));
    QCOMPARE(bytes(m_pane->buffer().text()), typed);
    // The caret stays at 11, just after "!", through the switch.
    QCOMPARE(m_pane->cursorPosition(), Offset(11));
    laidOutAsAfresh();
    // In Windows-1252, 3 and 5 are character boundaries, so the selection is kept as set.
    m_pane->setSelection(3, 5);
    QCOMPARE(m_pane->anchorPosition(), Offset(3));
    QCOMPARE(m_pane->cursorPosition(), Offset(5));

    // Back in UTF-8 both ends fall inside a letter and go back to its start.
    m_pane->setCodec(*TextCodec::find("UTF-8"));
    QCOMPARE(changed.size(), 2);
    // Each end goes back to the start of the UTF-8 letter it falls in: 3 to 2, and 5 to 4.
    QCOMPARE(m_pane->anchorPosition(), Offset(2));
    QCOMPARE(m_pane->cursorPosition(), Offset(4));
    QCOMPARE(bytes(m_pane->buffer().text()), typed);
    laidOutAsAfresh();
    // No switch made an edit or changed undo availability.
    QCOMPARE(edited.size(), 0);
    QCOMPARE(undoable.size(), 0);
    // The same set again is no change at all.
    m_pane->setCodec(*TextCodec::find("utf8"));
    QCOMPARE(changed.size(), 2);

    // The history is the one before the switches.
    QVERIFY(m_pane->buffer().canUndo());
    // Undo works after a switch to a third set and takes out the typed "!", putting the caret back
    // at 10.
    m_pane->setCodec(*TextCodec::find("KOI8-R"));
    m_pane->undo();
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\nzwei"));
    QCOMPARE(m_pane->cursorPosition(), Offset(10));
    QVERIFY(!m_pane->buffer().canUndo());
    m_pane->redo();
    QCOMPARE(bytes(m_pane->buffer().text()), typed);
}

void tst_TextPane::theFilesMarkStaysFirst_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("saved");

    // A UTF-16LE file: the mark \xff\xfe, then "q" and CR LF at two bytes each.
    const QByteArray utf16("\xff\xfe" "q\0\r\0\n\0", 8);
    const QByteArray utf8("\xef\xbb\xbf" "q\r\n");
    QTest::newRow("UTF-16LE, typed at the head") << utf16 << QStringList{"Ctrl+End", "Ctrl+Home", "type:Z"}
                                                 << QByteArray("\xff\xfe" "Z\0q\0\r\0\n\0", 10);
    // Delete at the head removes "q", not the mark.
    QTest::newRow("UTF-16LE, Delete at the head") << utf16 << QStringList{"Ctrl+Home", "Delete"}
                                                  << QByteArray("\xff\xfe\r\0\n\0", 6);
    // Backspace at the head has nothing to remove, so the file saves unchanged.
    QTest::newRow("UTF-16LE, Backspace at the head") << utf16 << QStringList{"Ctrl+Home", "Backspace", "Backspace"} << utf16;
    // Typing over a select-all keeps the mark in front of the new text.
    QTest::newRow("UTF-16LE, all typed over") << utf16 << QStringList{"Ctrl+A", "type:x"} << QByteArray("\xff\xfe" "x\0", 4);
    QTest::newRow("UTF-8, typed at the head") << utf8 << QStringList{"Ctrl+Home", "type:Z"}
                                              << QByteArray("\xef\xbb\xbf" "Zq\r\n");
    // Deleting everything still leaves the three-byte mark in the saved file.
    QTest::newRow("UTF-8, all deleted") << utf8 << QStringList{"Ctrl+A", "Delete"} << QByteArray("\xef\xbb\xbf");
}

// A file's byte-order mark is no character of its text: no key reaches it, a copy does not
// hold it, and the save writes it first.
void tst_TextPane::theFilesMarkStaysFirst()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, saved);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("marked.fxp"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(file);
    written.close();
    // The pane is shown empty first, then loaded from the file.
    show("");
    QVERIFY(m_pane->loadFromFile(path));
    m_pane->selectAll();
    m_pane->copy();
    // The copy holds "q" and an LF break, with no mark.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("q\n"));
    for (const QString& key : keys)
        press(*m_pane, key);
    m_pane->saveToFile(path);
    // The same QFile is reopened to read what saveToFile wrote.
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), saved);
}

void tst_TextPane::insertsInTheTextsSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("expected");   // empty: refused
    // Each of the five ways gets the same three sets.
    for (const char* how : {"key", "commit", "paste", "drop", "accessible"}) {
        // Windows-1252 holds both characters, one byte each.
        QTest::addRow("%s in Windows-1252", how) << how << "WINDOWS-1252" << QByteArray("a\xfc\x80" "b");
        // Typed one by one, the euro sign goes in; the ü before it does not.
        QTest::addRow("%s in Windows-1251", how)
            << how << "WINDOWS-1251" << (how == QLatin1String("key") ? QByteArray("a\x88" "b") : QByteArray("ab"));
        // Nothing is refused in UTF-16LE, and the inserted bytes are those listed.
        QTest::addRow("%s in UTF-16LE", how) << how << "UTF-16LE" << QByteArray("a\xc3\xbc\xe2\x82\xac" "b");
    }
}

// Under a UTF-8 locale, "ü€" typed, committed, pasted, dropped or inserted by an assistive tool
// into a text of another set is written in that set, or refused where the set lacks it.
void tst_TextPane::insertsInTheTextsSet()
{
    QFETCH(QString, how);
    QFETCH(QString, charset);
    QFETCH(QByteArray, expected);
    const QString input = QString::fromUtf8("\xc3\xbc\xe2\x82\xac");
    show("ab");
    // The set is switched after loading, so "ab" stays its two bytes.
    m_pane->setCodec(*TextCodec::find(charset.toStdString()));
    m_pane->setSelection(1, 1);
    if (how == "key") {
        // One key per UTF-16 unit, so ü and € go in as two separate keys.
        for (const QChar typed : input) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(typed));
            QApplication::sendEvent(m_pane.get(), &press);
        }
    } else if (how == "commit") {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(m_pane.get(), &commit);
    } else if (how == "paste") {
        QGuiApplication::clipboard()->setText(input);
        m_pane->paste();
    } else if (how == "drop") {
        QMimeData mime;
        mime.setText(input);
        const QPoint at = m_pane->characterRect(1).topLeft() + QPoint(1, 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pane->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pane->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pane->viewport(), &drop);
    } else {
        // The interface comes from the accessibility installed in initTestCase().
        QAccessibleEditableTextInterface* editable = QAccessible::queryAccessibleInterface(m_pane.get())->editableTextInterface();
        QVERIFY(editable);
        // Inserts at character 1 through the accessible interface.
        editable->insertText(1, input);
    }
    QCOMPARE(bytes(m_pane->buffer().text()), expected);
    auto* note = m_pane->findChild<CaretNote*>();
    QVERIFY(note);
    // Only Windows-1251 lacks a character, and its note names ü.
    QCOMPARE(note->isVisible(), charset == "WINDOWS-1251");
    if (note->isVisible())
        QCOMPARE(note->text(), QString::fromUtf8("The character \u201c\u00fc\u201d (U+00FC) is not in the character set WINDOWS-1251."));
}

QTEST_MAIN(tst_TextPane)
#include "tst_textpane.moc"
