/*
 * Tests the accessibility interface installed for TextPane. For each test, a fresh pane is shown,
 * the platform's accessibility is switched on, and every text event Qt dispatches is recorded into
 * the shared events list through recordEvent. Each test loads raw bytes with fill, then queries
 * the interface by UTF-16 unit offsets and compares the answers with the byte offsets the pane
 * itself uses. The rows pin down how multi-byte characters, surrogate pairs, CR LF and bytes read
 * as U+FFFD map between the two counts. Event tests clear the list just before an edit, so only
 * that edit's events are compared.
 */
#include <QAccessible>
#include <QTest>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "textpane/textpane.h"
#include "textpaneaccessible.h"
#include "textpane/textpaneaccessibility.h"

namespace {

// The events sent while accessibility is active, each as one line that prints well.
QStringList events;

// Turns each accessibility update into one line of text: its kind, then its unit offsets and any
// text in quotes, so whole sequences compare as one QStringList. Every other event type falls to
// the default case and is dropped, so tests see text events only.
void recordEvent(QAccessibleEvent* event)
{
    // Quotes make empty or space-only text visible in a failing comparison; for example, two
    // removed units print as removed 1 "  ".
    const auto quoted = [](const QString& text) { return u'"' + text + u'"'; };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        events << QStringLiteral("inserted %1 %2").arg(inserted->changePosition()).arg(quoted(inserted->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        events << QStringLiteral("removed %1 %2").arg(removed->changePosition()).arg(quoted(removed->textRemoved()));
        break;
    }
    case QAccessible::TextUpdated: {
        // A replacement arrives as one event carrying both the removed and the inserted text at
        // one position, as when a selection is typed over.
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        events << QStringLiteral("updated %1 %2 %3")
                      .arg(updated->changePosition())
                      .arg(quoted(updated->textRemoved()), quoted(updated->textInserted()));
        break;
    }
    case QAccessible::TextCaretMoved:
        events << QStringLiteral("caret %1").arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        events << QStringLiteral("selection %1 %2").arg(selection->selectionStart()).arg(selection->selectionEnd());
        break;
    }
    default:
        break;
    }
}

void setAccessibilityActive(bool active)
{
    // Reached through the platform integration; initTestCase checks that this accessibility object
    // exists before any test relies on it.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(active);
}

QByteArray paneBytes(const TextPane& pane) { return QByteArray::fromStdString(pane.buffer().text()); }

void fill(TextPane& pane, const QByteArray& bytes)
{
    // Replaces the whole buffer with raw bytes, so tests can load bytes such as 0xFF or a zero
    // byte exactly as given.
    pane.replaceText(TextBuffer::fromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

}

// The pane as assistive technology sees it: its text by UTF-16 units, however many bytes each
// character takes, edits through the pane, and the events Qt's own text fields send.
class tst_TextPaneAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void anEditableTextNamedTextPane();
    void textByUnits_data();
    void textByUnits();
    void textAroundAnOffset_data();
    void textAroundAnOffset();
    void caretAndSelection_data();
    void caretAndSelection();
    void rectanglesAndPointsAgree();
    void editsGoThroughThePane_data();
    void editsGoThroughThePane();
    void eventsOnEdits_data();
    void eventsOnEdits();
    void noEventsWhileInactive();

private:
    // Looked up on each call rather than kept, since init gives every test a new pane.
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(m_pane.get()); }
    QAccessibleTextInterface* text() const { return accessible()->textInterface(); }

    // Recreated by init for each test; cleanup resets it after switching accessibility off.
    std::unique_ptr<TextPane> m_pane;
};

void tst_TextPaneAccessible::initTestCase()
{
    installTextPaneAccessibility();
    QVERIFY(QGuiApplicationPrivate::platformIntegration()->accessibility());
    // Every update Qt would pass on to a platform bridge now lands in recordEvent, which fills
    // events.
    QAccessible::installUpdateHandler(recordEvent);
    // The bridge to the desktop's assistive technology is kept out of the test.
    QAccessible::installRootObjectHandler([](QObject*) {});
}

void tst_TextPaneAccessible::init()
{
    m_pane = std::make_unique<TextPane>();
    m_pane->resize(400, 300);
    // Shown and exposed so that character rectangles and global mapping in the tests come from a
    // real window.
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    // Activation comes before clearing, so events from creating and showing the pane never reach a
    // test.
    setAccessibilityActive(true);
    events.clear();
}

void tst_TextPaneAccessible::cleanup()
{
    setAccessibilityActive(false);
    m_pane.reset();
}

void tst_TextPaneAccessible::anEditableTextNamedTextPane()
{
    QAccessibleInterface* pane = accessible();
    QVERIFY(pane);
    QCOMPARE(pane->role(), QAccessible::EditableText);
    QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("text pane"));
    QVERIFY(pane->state().editable);
    QVERIFY(pane->state().multiLine);
    QVERIFY(pane->textInterface());
    QVERIFY(pane->editableTextInterface());
}

void tst_TextPaneAccessible::textByUnits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("characterCount");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");

    // With only ASCII bytes, units equal bytes: offsets 4 to 11 cover "two", CR, LF and "th".
    QTest::newRow("ASCII") << QByteArray("one two\r\nthree") << 14 << 4 << 11 << u"two\r\nth"_qs;
    // 13 bytes but 9 units: ü and ß each take two bytes and one unit, and the firework takes four
    // bytes and a surrogate pair, so units 2 to 7 span "üß 🎆".
    QTest::newRow("multi-byte") << QByteArray("gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\x86 x") << 9 << 2 << 7 << u"üß 🎆"_qs;
    // Each of the two bytes that form no character becomes its own U+FFFD unit, giving 5 units in
    // all.
    QTest::newRow("escaped bytes") << QByteArray("a\xff\xfe b") << 5 << 0 << 5 << u"a\uFFFD\uFFFD b"_qs;
    // The explicit length keeps the zero byte in the array; it reads as one U+FFFD unit rather
    // than ending the text.
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << 3 << 1 << 3 << u"\uFFFDb"_qs;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0 << QString();
}

void tst_TextPaneAccessible::textByUnits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, characterCount);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);

    fill(*m_pane, bytes);
    QCOMPARE(this->text()->characterCount(), characterCount);
    QCOMPARE(this->text()->text(start, end), text);
}

void tst_TextPaneAccessible::textAroundAnOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QByteArray ascii("one two\r\nthree");
    QTest::newRow("character") << ascii << "at" << QAccessible::CharBoundary << 1 << "n" << 1 << 2;
    // CR LF counts as one character of two units, from 7 to 9.
    QTest::newRow("CR LF is one character") << ascii << "at" << QAccessible::CharBoundary << 7 << "\r\n" << 7 << 9;
    // At either end, the query gives an empty string with start and end both on the edge, 0 or the
    // count 14.
    QTest::newRow("character before the first") << ascii << "before" << QAccessible::CharBoundary << 0 << "" << 0 << 0;
    QTest::newRow("character after the last") << ascii << "after" << QAccessible::CharBoundary << 13 << "" << 14 << 14;
    QTest::newRow("word") << ascii << "at" << QAccessible::WordBoundary << 5 << "two" << 4 << 7;
    QTest::newRow("word before") << ascii << "before" << QAccessible::WordBoundary << 5 << " " << 3 << 4;
    // From offset 8, the LF, the next word is "three" on the following line.
    QTest::newRow("word after, past the break") << ascii << "after" << QAccessible::WordBoundary << 8 << "three" << 9 << 14;
    QTest::newRow("line") << ascii << "at" << QAccessible::LineBoundary << 2 << "one two\r\n" << 0 << 9;
    // Offset 14, the end of the text, still belongs to the last line.
    QTest::newRow("last line") << ascii << "at" << QAccessible::LineBoundary << 14 << "three" << 9 << 14;
    QTest::newRow("line after") << ascii << "after" << QAccessible::LineBoundary << 0 << "three" << 9 << 14;
    QTest::newRow("line before") << ascii << "before" << QAccessible::LineBoundary << 10 << "one two\r\n" << 0 << 9;
    QTest::newRow("whole text") << ascii << "at" << QAccessible::NoBoundary << 3 << "one two\r\nthree" << 0 << 14;

    const QByteArray multiByte("gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\x86 x");
    // Word boundaries are in units too: grüß spans units 0 to 4 though it takes six bytes.
    QTest::newRow("multi-byte word") << multiByte << "at" << QAccessible::WordBoundary << 2 << "grüß" << 0 << 4;
    // At a pair's first unit, the character covers both units, 5 to 7.
    QTest::newRow("a pair of units") << multiByte << "at" << QAccessible::CharBoundary << 5 << "🎆" << 5 << 7;
    QTest::newRow("after a pair") << multiByte << "after" << QAccessible::CharBoundary << 5 << " " << 7 << 8;
    QTest::newRow("escaped byte") << QByteArray("a\xff\xfe b") << "at" << QAccessible::CharBoundary << 2
                                  << "\uFFFD" << 2 << 3;
    // A line of 48 KB: words are found in a stretch around the offset, not the whole line.
    QByteArray longLine;
    // Each "wörd " is six bytes and five units, so 8000 of them make 48000 bytes and 40000 units,
    // with word n starting at unit 5n. Offset 20002 lies in word 4000, 30001 lies in word 6000
    // whose trailing space is 30004 to 30005, and "last" starts at 40000.
    for (int i = 0; i < 8000; ++i)
        longLine += "w\xc3\xb6rd ";
    longLine += "last";
    QTest::newRow("long line, first word") << longLine << "at" << QAccessible::WordBoundary << 1 << "wörd" << 0 << 4;
    QTest::newRow("long line, middle word") << longLine << "at" << QAccessible::WordBoundary << 20002 << "wörd" << 20000 << 20004;
    QTest::newRow("long line, after a word") << longLine << "after" << QAccessible::WordBoundary << 30001 << " " << 30004 << 30005;
    QTest::newRow("long line, last word") << longLine << "at" << QAccessible::WordBoundary << 40003 << "last" << 40000 << 40004;
    // Unit 35000 starts word 7000, so 35001 is its ö.
    QTest::newRow("long line, a character") << longLine << "at" << QAccessible::CharBoundary << 35001 << "ö" << 35001 << 35002;
    // The units are U+FFFD at 0, CR at 1, LF at 2, then U+FFFD at 3 and 4, so the second line
    // spans 3 to 5.
    QTest::newRow("second line of escapes") << QByteArray("\xff\r\n\xfe\xfd") << "at" << QAccessible::LineBoundary << 4
                                            << "\uFFFD\uFFFD" << 3 << 5;
}

void tst_TextPaneAccessible::textAroundAnOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, where);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, offset);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);

    fill(*m_pane, bytes);
    int gotStart = -1;
    int gotEnd = -1;
    // The where column picks which of the three queries runs; start and end begin at -1, so a
    // query that never sets them fails the comparison.
    const QString got = where == "at"       ? this->text()->textAtOffset(offset, boundary, &gotStart, &gotEnd)
                        : where == "before" ? this->text()->textBeforeOffset(offset, boundary, &gotStart, &gotEnd)
                                            : this->text()->textAfterOffset(offset, boundary, &gotStart, &gotEnd);
    QCOMPARE(got, text);
    QCOMPARE(gotStart, start);
    QCOMPARE(gotEnd, end);
}

void tst_TextPaneAccessible::caretAndSelection_data()
{
    QTest::addColumn<int>("anchorByte");
    QTest::addColumn<int>("positionByte");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");

    // "grüß 🎆 x": bytes g0 r1 ü2 ß4 ' '6 🎆7 ' '11 x12; units g0 r1 ü2 ß3 ' '4 🎆5 ' '7 x8.
    QTest::newRow("no selection") << 7 << 7 << 5 << -1 << -1;
    // Bytes 2 to 11 are units 2 to 7, and the caret follows the position byte 11, which is unit 7.
    QTest::newRow("forwards") << 2 << 11 << 7 << 2 << 7;
    // Anchor byte 13 is the end, unit 9, and position byte 4 is ß, unit 3. The caret is at 3,
    // while the selection is reported start first as 3 to 9.
    QTest::newRow("backwards") << 13 << 4 << 3 << 3 << 9;
}

void tst_TextPaneAccessible::caretAndSelection()
{
    QFETCH(int, anchorByte);
    QFETCH(int, positionByte);
    QFETCH(int, caret);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);

    fill(*m_pane, "gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\x86 x");
    m_pane->setSelection(anchorByte, positionByte);
    QCOMPARE(text()->cursorPosition(), caret);
    QCOMPARE(text()->selectionCount(), selectionStart < 0 ? 0 : 1);
    if (selectionStart >= 0) {
        int start = -1;
        int end = -1;
        text()->selection(0, &start, &end);
        QCOMPARE(start, selectionStart);
        QCOMPARE(end, selectionEnd);
        // And back: the same selection set by units gives the same bytes.
        m_pane->setSelection(0, 0);
        text()->setSelection(0, start, end);
        // Compared by lower and upper end only, since the interface is handed start before end and
        // the test accepts either end as the anchor.
        QCOMPARE(int(std::min(m_pane->anchorPosition(), m_pane->cursorPosition())), std::min(anchorByte, positionByte));
        QCOMPARE(int(std::max(m_pane->anchorPosition(), m_pane->cursorPosition())), std::max(anchorByte, positionByte));
        text()->removeSelection(0);
        QVERIFY(!m_pane->hasSelection());
    }
    // Setting the caret by units puts the pane's cursor on positionByte with no selection; for
    // example, unit 3 lands on byte 4 in the backwards row.
    text()->setCursorPosition(caret);
    QCOMPARE(int(m_pane->cursorPosition()), positionByte);
    QVERIFY(!m_pane->hasSelection());
}

void tst_TextPaneAccessible::rectanglesAndPointsAgree()
{
    fill(*m_pane, "gr\xc3\xbc\r\n\xff\xf0\x9f\x8e\x86z");
    // Bytes g0 r1 ü2 CR4 LF5 escape6 🎆7 z11, units g0 r1 ü2 CR3 LF4 escape5 🎆6 z8: the caret
    // never stands on LF or within the pair.
    const TextBuffer::Offset bytes[] = {0, 1, 2, 4, 6, 7, 11};
    const int units[] = {0, 1, 2, 3, 5, 6, 8};
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const QRect rect = text()->characterRect(units[i]);
        const QRect paneRect = m_pane->characterRect(bytes[i]);
        // characterRect answers in global coordinates: the pane's viewport rectangle moved by
        // mapToGlobal, with the same size.
        QCOMPARE(rect, QRect(m_pane->viewport()->mapToGlobal(paneRect.topLeft()), paneRect.size()));
        // A point at the middle of each rectangle maps back to the same unit.
        QCOMPARE(text()->offsetAtPoint(rect.center()), units[i]);
    }
    // A point above and left of the viewport lies on no character and gives -1.
    QCOMPARE(text()->offsetAtPoint(m_pane->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

void tst_TextPaneAccessible::editsGoThroughThePane_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytesAfter");

    const QString none;
    // The starting text is 🎆 at units 0 and 1, the 0xFF byte at 2, then a and b. Inserting at 2
    // places é and the line break after the pair, and the expected bytes show the newline written
    // as CR LF.
    QTest::newRow("insert after a pair") << "insert" << 2 << 2 << u"é\n"_qs << QByteArray("\xf0\x9f\x8e\x86\xc3\xa9\r\n\xff" "ab");
    // Units 2 to 3 are exactly the escaped byte, so that one byte goes.
    QTest::newRow("delete an escaped byte") << "delete" << 2 << 3 << none << QByteArray("\xf0\x9f\x8e\x86" "ab");
    // Units 0 to 4 take the pair, the escaped byte and a, leaving b after x.
    QTest::newRow("replace across") << "replace" << 0 << 4 << u"x"_qs << QByteArray("xb");
    // Units 3 to 5 are a and b; a null QString removes them and inserts nothing.
    QTest::newRow("replace with nothing") << "replace" << 3 << 5 << none << QByteArray("\xf0\x9f\x8e\x86\xff");
}

void tst_TextPaneAccessible::editsGoThroughThePane()
{
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytesAfter);

    const QByteArray before("\xf0\x9f\x8e\x86\xff" "ab");
    fill(*m_pane, before);
    QAccessibleEditableTextInterface* editable = accessible()->editableTextInterface();
    // Each edit is given unit offsets through the editable interface; the rows' expected bytes
    // show where they land in the pane.
    if (edit == "insert")
        editable->insertText(start, text);
    else if (edit == "delete")
        editable->deleteText(start, end);
    else
        editable->replaceText(start, end, text);
    QCOMPARE(paneBytes(*m_pane), bytesAfter);
    // One step of the pane's history each.
    m_pane->undo();
    QCOMPARE(paneBytes(*m_pane), before);
}

void tst_TextPaneAccessible::eventsOnEdits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QStringList>("expected");

    // Selections here are bytes: byte 4, after the pair, is unit 2, so é typed there is reported
    // as inserted at 2, with the caret moving to 3.
    QTest::newRow("typing after a pair")
        << QByteArray("\xf0\x9f\x8e\x86" "b") << 4 << 4 << QByteArray("\xc3\xa9")
        << QStringList({"inserted 2 \"é\"", "caret 3"});
    QTest::newRow("an escaped byte typed")
        << QByteArray("ab") << 1 << 1 << QByteArray("\xff") << QStringList({"inserted 1 \"\uFFFD\"", "caret 2"});
    // Bytes 1 to 4 are é and the escaped byte, units 1 to 3. The removal is recorded with two
    // spaces, one per removed unit, then the caret and a collapsed selection.
    QTest::newRow("a selection deleted")
        << QByteArray("a\xc3\xa9\xff" "b") << 1 << 4 << QByteArray()
        << QStringList({"removed 1 \"  \"", "caret 1", "selection 1 1"});
    // Anchor 4 and position 1 select the same two units. Typing XYZ over them gives one update
    // event, and the caret ends after the three inserted units, at 4.
    QTest::newRow("a selection typed over")
        << QByteArray("a\xc3\xa9\xff" "b") << 4 << 1 << QByteArray("XYZ")
        << QStringList({"updated 1 \"  \" \"XYZ\"", "caret 4", "selection 4 4"});
}

void tst_TextPaneAccessible::eventsOnEdits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QByteArray, typed);
    QFETCH(QStringList, expected);

    fill(*m_pane, bytes);
    m_pane->setSelection(anchor, position);
    // The interface is queried once before the record is cleared, so the edit below is the only
    // thing the comparison sees.
    text()->characterCount();
    events.clear();
    // An empty typed column deletes the selection; otherwise the bytes go in as typing, replacing
    // any selection.
    if (typed.isEmpty())
        m_pane->deleteSelection();
    else
        m_pane->insertBytes(typed.toStdString());
    QCOMPARE(events, expected);
}

void tst_TextPaneAccessible::noEventsWhileInactive()
{
    fill(*m_pane, "abc");
    text()->characterCount();
    events.clear();
    // Switched off before the edits, so that selecting b and typing é over it must record nothing.
    setAccessibilityActive(false);
    m_pane->setSelection(1, 2);
    m_pane->insertBytes("\xc3\xa9");
    QCOMPARE(events, QStringList());
    // The counts were kept in step meanwhile.
    setAccessibilityActive(true);
    QCOMPARE(text()->characterCount(), 3);
    // Three units, a, é and c, though é is two bytes, so the interface followed the edit made
    // while inactive.
    QCOMPARE(text()->text(0, 3), u"aéc"_qs);
    m_pane->setSelection(3, 0);
    // Anchor byte 3 is c at unit 2 and position byte 0 is unit 0, giving caret 0 and selection 0
    // to 2.
    QCOMPARE(events, QStringList({"caret 0", "selection 0 2"}));
}

QTEST_MAIN(tst_TextPaneAccessible)
#include "tst_textpaneaccessible.moc"
