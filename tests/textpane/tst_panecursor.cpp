/*
 * Checks the caret's motion rules as free functions of a PaneCursor and a PaneLayout, with no pane
 * widget: each test builds a LaidText, which loads bytes into a TextBuffer, decodes them as UTF-8
 * and lays them out in the system's fixed font. Data-driven rows give a text, a start selection
 * and a motion, and compare the anchor and position that moved() returns. The other tests trace a
 * sequence of moves in which each result feeds the next, so the goal column, row wrapping,
 * snapping and word dragging are checked across calls.
 */
#include <clocale>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTest>

#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "panecursor.h"
#include "panelayout.h"

namespace {

using Offset = TextBuffer::Offset;

// A text laid out as the pane lays it out, with no pane: `columns` of "x" fit a row.
struct LaidText {
    // A row is `columns` advances of "x" wide; the default of 1000 keeps these short texts on one
    // row per line, while a fractional value such as 5.5 forces wrapping between whole characters.
    explicit LaidText(const QByteArray& bytes, qreal columns = 1000) : codec("UTF-8"), layout(buffer, codec)
    {
        // The QByteArray's bytes become the buffer's loaded text unchanged, so offsets in the rows
        // below count raw bytes, CR and LF included.
        buffer.takeLoaded(TextBuffer::fromBytes({bytes.constData(), std::size_t(bytes.size())}));
        LayoutFormat format;
        format.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        const QFontMetricsF metrics(format.font);
        format.width = metrics.horizontalAdvance(QLatin1Char('x')) * columns;
        // Rounded up so a row height is a whole number of pixels that never falls short of the
        // font's height.
        format.rowHeight = int(std::ceil(metrics.height()));
        format.boxWidth = metrics.horizontalAdvance(QStringLiteral("DD")) + 4;
        format.standInWidth = metrics.horizontalAdvance(QChar(0x00a0));
        layout.setFormat(format);
    }

    // Members are constructed in declaration order, so buffer and codec exist before layout's
    // constructor receives them; layout must stay declared after both.
    TextBuffer buffer;
    TextCodec codec;
    PaneLayout layout;
};

}

// These let QTest::addColumn and QFETCH carry the two enum types in data rows.
Q_DECLARE_METATYPE(CursorMotion)
Q_DECLARE_METATYPE(MoveMode)

// The caret's motions as functions of a cursor and a layout: where each key takes the caret and
// the selection's other end, by grapheme, word, row and page.
class tst_PaneCursor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_ALL, "C.UTF-8"); }
    void motions_data();
    void motions();
    void verticalMotionsKeepTheGoalAndOthersForgetIt();
    void rowsEndBeforeTheSpaceTheyWrapAt();
    void snapsToWhereACaretCanStand_data();
    void snapsToWhereACaretCanStand();
    void dragByWordsKeepsTheDoubleClickedWord();
};

void tst_PaneCursor::motions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Offset>("anchor");
    QTest::addColumn<Offset>("position");
    QTest::addColumn<CursorMotion>("motion");
    QTest::addColumn<MoveMode>("mode");
    QTest::addColumn<Offset>("expectedAnchor");
    QTest::addColumn<Offset>("expectedPosition");

    // MoveAnchor drops any selection by moving both ends; KeepAnchor moves only the position,
    // extending or shrinking the selection.
    const auto move = MoveMode::MoveAnchor;
    const auto keep = MoveMode::KeepAnchor;
    // The first two bytes form one character, so one step right lands at 2, never at 1 inside it.
    QTest::newRow("right over a two-byte character") << QByteArray("\xc3\xa9x") << Offset(0) << Offset(0)
                                                     << CursorMotion::NextCharacter << move << Offset(2) << Offset(2);
    QTest::newRow("right over a grapheme of two characters") << QByteArray("e\xcc\x81x") << Offset(0) << Offset(0)
                                                             << CursorMotion::NextCharacter << move << Offset(3) << Offset(3);
    QTest::newRow("left over a grapheme of two characters") << QByteArray("xe\xcc\x81") << Offset(4) << Offset(4)
                                                            << CursorMotion::PreviousCharacter << move << Offset(1) << Offset(1);
    // Each undecodable byte is a step of its own: from 0 the caret stops at 1.
    QTest::newRow("right over a byte that is no character") << QByteArray("\xff\xfex") << Offset(0) << Offset(0)
                                                            << CursorMotion::NextCharacter << move << Offset(1) << Offset(1);
    // The caret at 2 stands before the CR and jumps to 4, never stopping at 3 between CR and LF.
    QTest::newRow("right over a line break, both its bytes") << QByteArray("ab\r\ncd") << Offset(2) << Offset(2)
                                                             << CursorMotion::NextCharacter << move << Offset(4) << Offset(4);
    QTest::newRow("left over a line break") << QByteArray("ab\r\ncd") << Offset(4) << Offset(4)
                                            << CursorMotion::PreviousCharacter << move << Offset(2) << Offset(2);
    QTest::newRow("left at the start stays") << QByteArray("ab") << Offset(0) << Offset(0)
                                             << CursorMotion::PreviousCharacter << move << Offset(0) << Offset(0);
    QTest::newRow("right at the end stays") << QByteArray("ab") << Offset(2) << Offset(2)
                                            << CursorMotion::NextCharacter << move << Offset(2) << Offset(2);
    // With a selection of 1 to 4, Right without Shift lands on the larger end, 4, not at position
    // plus one.
    QTest::newRow("right collapses a selection to its end") << QByteArray("abcdef") << Offset(4) << Offset(1)
                                                            << CursorMotion::NextCharacter << move << Offset(4) << Offset(4);
    QTest::newRow("left collapses a selection to its start") << QByteArray("abcdef") << Offset(1) << Offset(4)
                                                             << CursorMotion::PreviousCharacter << move << Offset(1) << Offset(1);
    QTest::newRow("shift+right extends from the caret") << QByteArray("abcdef") << Offset(1) << Offset(4)
                                                        << CursorMotion::NextCharacter << keep << Offset(1) << Offset(5);
    QTest::newRow("shift+left past the anchor") << QByteArray("abcdef") << Offset(2) << Offset(2)
                                                << CursorMotion::PreviousCharacter << keep << Offset(2) << Offset(1);
    // From 0 the caret passes "one" and the space to 4, the start of "two".
    QTest::newRow("next word") << QByteArray("one two three") << Offset(0) << Offset(0) << CursorMotion::NextWord
                               << move << Offset(4) << Offset(4);
    // From 9, inside "three", the caret goes back to that word's start, 8.
    QTest::newRow("previous word") << QByteArray("one two three") << Offset(9) << Offset(9)
                                   << CursorMotion::PreviousWord << move << Offset(8) << Offset(8);
    QTest::newRow("text end with shift") << QByteArray("ab\r\ncd") << Offset(1) << Offset(1) << CursorMotion::TextEnd
                                         << keep << Offset(1) << Offset(6);
    QTest::newRow("text start drops the selection") << QByteArray("ab\r\ncd") << Offset(1) << Offset(5)
                                                    << CursorMotion::TextStart << move << Offset(0) << Offset(0);
    QTest::newRow("down from the last row goes to the end") << QByteArray("ab\r\ncd") << Offset(4) << Offset(4)
                                                            << CursorMotion::RowDown << move << Offset(6) << Offset(6);
    QTest::newRow("up from the first row goes to the start") << QByteArray("ab\r\ncd") << Offset(1) << Offset(1)
                                                             << CursorMotion::RowUp << move << Offset(0) << Offset(0);
    // The seven-byte text has three one-row lines, so a page from 0 clamps to the end, 7, with the
    // anchor kept at 0.
    QTest::newRow("page down past the end") << QByteArray("a\r\nb\r\nc") << Offset(0) << Offset(0)
                                            << CursorMotion::PageDown << keep << Offset(0) << Offset(7);
    // The first line's bytes run to 5, where the CR starts, so End stops there rather than at 7
    // after the break.
    QTest::newRow("row end of the last row is the line end") << QByteArray("ab cd\r\nx") << Offset(0) << Offset(0)
                                                             << CursorMotion::RowEnd << move << Offset(5) << Offset(5);
}

void tst_PaneCursor::motions()
{
    QFETCH(QByteArray, text);
    QFETCH(Offset, anchor);
    QFETCH(Offset, position);
    QFETCH(CursorMotion, motion);
    QFETCH(MoveMode, mode);
    QFETCH(Offset, expectedAnchor);
    QFETCH(Offset, expectedPosition);

    LaidText laid(text);
    // Each row builds a fresh LaidText, so no layout state carries from one row to the next.
    const PaneCursor cursor = moved(PaneCursor(anchor, position), motion, mode, laid.layout, 10);
    QCOMPARE(cursor.anchor(), expectedAnchor);
    QCOMPARE(cursor.position(), expectedPosition);
}

// Up and Down through a short line come back to the column they left; any other motion sets a
// new column.
void tst_PaneCursor::verticalMotionsKeepTheGoalAndOthersForgetIt()
{
    LaidText laid("abcdef\r\nab\r\nabcdef");
    const auto go = [&](const PaneCursor& from, CursorMotion motion) {
        return moved(from, motion, MoveMode::MoveAnchor, laid.layout, 10);
    };
    // Column 5 of the first line.
    PaneCursor cursor(5, 5);
    cursor = go(cursor, CursorMotion::RowDown);
    QCOMPARE(cursor.position(), Offset(10));   // the short line's end
    QVERIFY(cursor.goal());
    cursor = go(cursor, CursorMotion::RowDown);
    // 12 plus the kept column 5 is 17, although the short line had clamped the caret to its end.
    QCOMPARE(cursor.position(), Offset(17));   // the goal's column again
    cursor = go(cursor, CursorMotion::RowUp);
    cursor = go(cursor, CursorMotion::RowUp);
    QCOMPARE(cursor.position(), Offset(5));

    cursor = go(cursor, CursorMotion::PreviousCharacter);
    QVERIFY(!cursor.goal());
    cursor = go(go(cursor, CursorMotion::RowDown), CursorMotion::RowDown);
    // The goal is now column 4, from offset 4, so two Downs give 10 and then 12 plus 4, 16.
    QCOMPARE(cursor.position(), Offset(16));
    QVERIFY(!cursor.movedTo(3, MoveMode::MoveAnchor).goal());
}

// Rows wrapped at spaces: Home and End stay on the row, End before the space it wraps at.
void tst_PaneCursor::rowsEndBeforeTheSpaceTheyWrapAt()
{
    // A row fits five and a half x's, so it breaks after each space: rows start at 0, 4 and 8.
    LaidText laid("aaa bbb ccc", 5.5);
    QCOMPARE(laid.layout.rowOf(0).row, 0);
    QCOMPARE(laid.layout.rowOf(5).row, 1);
    QCOMPARE(laid.layout.rowOf(9).row, 2);
    const auto go = [&](Offset from, CursorMotion motion) {
        return moved(PaneCursor(from, from), motion, MoveMode::MoveAnchor, laid.layout, 10).position();
    };
    // From 1 End stops at 3, before the space at 3 that ends the row, not at 4 where the next row
    // starts.
    QCOMPARE(go(1, CursorMotion::RowEnd), Offset(3));
    QCOMPARE(go(5, CursorMotion::RowStart), Offset(4));
    QCOMPARE(go(5, CursorMotion::RowEnd), Offset(7));
    QCOMPARE(go(9, CursorMotion::RowEnd), Offset(11));
    // The row holding 6 spans 4 to 7, its trailing space at 7 left out.
    QCOMPARE(rowAt(laid.layout, 6), (ByteSpan{4, 7}));
    // Column 1 of the row starting at 4 is 5.
    QCOMPARE(go(1, CursorMotion::RowDown), Offset(5));
}

void tst_PaneCursor::snapsToWhereACaretCanStand_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Offset>("offset");
    QTest::addColumn<Offset>("snapped");
    // An offset inside a break, a character or a grapheme moves back to its start; past the end it
    // clamps to the text's size.
    QTest::newRow("between CR and LF") << QByteArray("ab\r\ncd") << Offset(3) << Offset(2);
    QTest::newRow("inside a two-byte character") << QByteArray("x\xc3\xa9y") << Offset(2) << Offset(1);
    QTest::newRow("inside a grapheme") << QByteArray("xe\xcc\x81y") << Offset(2) << Offset(1);
    QTest::newRow("past the end") << QByteArray("ab") << Offset(9) << Offset(2);
    QTest::newRow("where a caret stands already") << QByteArray("ab\r\ncd") << Offset(4) << Offset(4);
}

void tst_PaneCursor::snapsToWhereACaretCanStand()
{
    QFETCH(QByteArray, text);
    QFETCH(Offset, offset);
    QFETCH(Offset, snapped);
    LaidText laid(text);
    // The qualifier reaches the free function, which the local `snapped` from QFETCH hides.
    QCOMPARE(::snapped(laid.layout, offset), snapped);
}

// After a double click on "two", a drag selects whole words from it to the pointer, either way.
void tst_PaneCursor::dragByWordsKeepsTheDoubleClickedWord()
{
    LaidText laid("one two three");
    // Offset 5 is inside "two", which spans 4 to 7.
    const ByteSpan word = wordAt(laid.layout, 5);
    QCOMPARE(word, (ByteSpan{4, 7}));
    // withWord keeps the double-clicked word, so later drags extend whole words from it.
    const PaneCursor clicked = PaneCursor(word.from, word.to).withWord(word);

    // Dragging to 10, inside "three", keeps the word's start 4 as anchor and ends at that word's
    // end, 13.
    const PaneCursor forward = draggedByWords(clicked, laid.layout, 10);
    QCOMPARE(forward.anchor(), Offset(4));
    QCOMPARE(forward.position(), Offset(13));
    // Dragging back to 1, inside "one", flips the anchor to the kept word's far end, 7, and
    // extends to 0.
    const PaneCursor back = draggedByWords(forward, laid.layout, 1);
    QCOMPARE(back.anchor(), Offset(7));
    QCOMPARE(back.position(), Offset(0));
    const PaneCursor inside = draggedByWords(back, laid.layout, 5);
    // A drag back inside the kept word shrinks the selection to exactly that word.
    QCOMPARE(inside.span(), word);
}

QTEST_MAIN(tst_PaneCursor)
#include "tst_panecursor.moc"
