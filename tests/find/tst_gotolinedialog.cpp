/*
 * Tests the Ctrl+G "Go to Line" dialog on a TextPane that has a PaneSearch attached. Each test
 * gets a new pane of 1,204 numbered lines from init, and cleanup destroys it, and with it the
 * dialog, which is the pane window's child. The helpers look the dialog and its widgets up by type
 * or object name on every call, so they are used only after openDialog. Numbers typed in the field
 * count lines from 1, but offsetOfLine counts from 0, which is why the checks subtract one.
 */
#include <clocale>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include "gotolinedialog.h"
#include "find/panesearch.h"
#include "textpane/textpane.h"

namespace {

using Offset = TextBuffer::Offset;

// `count` lines "line 1" .. "line N", CR LF between them.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

}

// Ctrl+G in the pane: the "Go to Line" dialog, which takes only a number of a line the text has
// and puts the caret at its start, the line in the middle of the pane.
class tst_GoToLineDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_ALL, "C.UTF-8"); }
    void init();
    // Destroying the pane also removes its dialog, so the next test's Ctrl+G makes a new one with
    // no state left over.
    void cleanup() { m_pane.reset(); }

    void ctrlGOpensItWithTheCaretsLine();
    void takesOnlyNumbersInRange_data();
    void takesOnlyNumbersInRange();
    void enterPutsTheCaretAtTheLineStartInTheMiddle();
    void lastLinesAndTheFirstStayInRange_data();
    void lastLinesAndTheFirstStayInRange();
    void escapeClosesAndChangesNothing();
    void typingInThePaneWhileOpenUpdatesTheRange();

private:
    // Null until Ctrl+G has opened the dialog; the helpers below dereference it, so they are
    // called only after openDialog.
    GoToLineDialog* dialog() const { return m_pane->findChild<GoToLineDialog*>(); }
    QLineEdit* field() const { return dialog()->findChild<QLineEdit*>("lineNumber"); }
    // The first QLabel found, with no name given, is read as the field's caption carrying the
    // range. The count note is reached by its own name instead.
    QString label() const { return dialog()->findChild<QLabel*>()->text(); }
    QLabel* note() const { return dialog()->findChild<QLabel*>("lineNote"); }
    // Whether this button is enabled is how the tests see if the typed number is accepted.
    QPushButton* goTo() const { return dialog()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }
    void openDialog();

    std::unique_ptr<TextPane> m_pane;
};

void tst_GoToLineDialog::init()
{
    m_pane = std::make_unique<TextPane>();
    new PaneSearch(*m_pane);
    m_pane->resize(400, 300);
    // 1,204 lines, so the range shows a group separator and later edits can move the last line
    // both ways.
    m_pane->setText(numberedLines(1204));
    m_pane->show();
    // Ctrl+G goes to the pane as a key click, so the window must be exposed, active and focused
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_pane->activateWindow();
    m_pane->setFocus();
}

void tst_GoToLineDialog::openDialog()
{
    QTest::keyClick(m_pane.get(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(dialog());
    // The dialog exists once the key has been handled, but it may show later, so its visibility is
    // polled.
    QTRY_VERIFY(dialog()->isVisible());
}

void tst_GoToLineDialog::ctrlGOpensItWithTheCaretsLine()
{
    m_pane->setSelection(m_pane->buffer().offsetOfLine(41) + 2, m_pane->buffer().offsetOfLine(41) + 2);
    openDialog();
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("Go to Line"));
    QCOMPARE(label(), QStringLiteral("&Line number (1 - 1,204)"));
    QVERIFY(!dialog()->isModal());
    // Transient for the pane's window: no taskbar entry, and it closes with the window.
    QCOMPARE(dialog()->parentWidget(), m_pane->window());
    QCOMPARE(field()->text(), QStringLiteral("42"));
    QCOMPARE(field()->selectedText(), QStringLiteral("42"));
    QTRY_COMPARE(QApplication::focusWidget(), field());
}

void tst_GoToLineDialog::takesOnlyNumbersInRange_data()
{
    // What is typed, what the field shows after it, whether Enter goes to the line, and whether
    // the note giving the line count shows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("goesTo");
    QTest::addColumn<bool>("saysTheCount");

    QTest::newRow("in range") << "1000" << "1000" << true << false;
    QTest::newRow("the last line") << "1204" << "1204" << true << false;
    QTest::newRow("one past the last stands, refused") << "1205" << "1205" << false << true;
    QTest::newRow("far past stands, refused") << "9999999" << "9999999" << false << true;
    QTest::newRow("letters and signs refused") << "-1a2+" << "12" << true << false;
    // Zero is a number but no line, so it is refused without the note.
    QTest::newRow("zero stands but is no line") << "0" << "0" << false << false;
    QTest::newRow("more digits than any number holds") << "123456789012345678901234" << "123456789012345678901234"
                                                       << false << true;
}

void tst_GoToLineDialog::takesOnlyNumbersInRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(bool, goesTo);
    QFETCH(bool, saysTheCount);

    openDialog();
    // The field opens with the caret's line selected, so the typed keys replace it instead of
    // adding to it.
    QTest::keyClicks(this->field(), typed);
    QCOMPARE(this->field()->text(), field);
    QCOMPARE(note()->isVisible(), saysTheCount);
    if (saysTheCount)
        QCOMPARE(note()->text(), QStringLiteral("The text has 1,204 lines"));
    QCOMPARE(goTo()->isEnabled(), goesTo);
    const Offset before = m_pane->cursorPosition();
    QTest::keyClick(this->field(), Qt::Key_Return);
    if (goesTo) {
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(m_pane->cursorPosition(), m_pane->buffer().offsetOfLine(field.toULongLong() - 1));
    } else {
        // A refused Enter keeps the dialog open and leaves both the caret and the typed text as
        // they were.
        QVERIFY(dialog()->isVisible());
        QCOMPARE(m_pane->cursorPosition(), before);
        QCOMPARE(this->field()->text(), field);
    }
}

void tst_GoToLineDialog::enterPutsTheCaretAtTheLineStartInTheMiddle()
{
    // A selection is set first, so the test also shows that going to a line leaves none behind.
    m_pane->setSelection(0, 30);
    openDialog();
    QTest::keyClicks(field(), QStringLiteral("600"));
    QTest::keyClick(field(), Qt::Key_Return);
    QVERIFY(!dialog()->isVisible());
    const Offset start = m_pane->buffer().offsetOfLine(599);
    QCOMPARE(m_pane->cursorPosition(), start);
    QVERIFY(!m_pane->hasSelection());
    const QRect caret = m_pane->cursorRect();
    const int middle = m_pane->viewport()->height() / 2;
    QVERIFY2(std::abs(caret.center().y() - middle) <= caret.height(),
             qPrintable(QStringLiteral("caret at y %1, middle %2").arg(caret.center().y()).arg(middle)));
    // The pane has the keys again: typing goes to the line's start.
    QTRY_VERIFY(m_pane->hasFocus());
    QTest::keyClicks(m_pane.get(), QStringLiteral("X"));
    QCOMPARE(m_pane->buffer().text(start, start + 9), std::string("Xline 600"));
}

void tst_GoToLineDialog::lastLinesAndTheFirstStayInRange_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("first") << "1";
    QTest::newRow("last") << "1204";
}

void tst_GoToLineDialog::lastLinesAndTheFirstStayInRange()
{
    QFETCH(QString, line);
    openDialog();
    QTest::keyClicks(field(), line);
    // The keypad's Enter must act like Return.
    QTest::keyClick(field(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_pane->cursorPosition(), m_pane->buffer().offsetOfLine(line.toULongLong() - 1));
    // Near an end the pane cannot centre the line, but it shows it.
    QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
}

void tst_GoToLineDialog::escapeClosesAndChangesNothing()
{
    // Anchor 5 and caret 10. Escape must leave both unchanged even after 700 was typed.
    m_pane->setSelection(5, 10);
    openDialog();
    QTest::keyClicks(field(), QStringLiteral("700"));
    QTest::keyClick(field(), Qt::Key_Escape);
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(m_pane->anchorPosition(), Offset(5));
    QCOMPARE(m_pane->cursorPosition(), Offset(10));
}

void tst_GoToLineDialog::typingInThePaneWhileOpenUpdatesTheRange()
{
    openDialog();
    QTest::keyClicks(field(), QStringLiteral("1204"));
    // The dialog is modeless: the pane takes keys meanwhile.
    m_pane->activateWindow();
    m_pane->setFocus();
    // Caret at the very end, so Return appends a line and the text has 1,205.
    m_pane->setSelection(m_pane->buffer().size(), m_pane->buffer().size());
    QTest::keyClick(m_pane.get(), Qt::Key_Return);
    QVERIFY(dialog()->isVisible());
    QCOMPARE(label(), QStringLiteral("&Line number (1 - 1,205)"));
    m_pane->selectAll();
    // Deleting everything leaves one empty line, so the range becomes 1 - 1 and the note uses the
    // singular.
    QTest::keyClick(m_pane.get(), Qt::Key_Delete);
    QCOMPARE(label(), QStringLiteral("&Line number (1 - 1)"));
    // The number typed before, now past the last line, stands as typed and is refused.
    QCOMPARE(field()->text(), QStringLiteral("1204"));
    QVERIFY(note()->isVisible());
    QCOMPARE(note()->text(), QStringLiteral("The text has 1 line"));
    QVERIFY(!goTo()->isEnabled());
    // Lines typed back make the number a line again.
    m_pane->setText(numberedLines(1300));
    QCOMPARE(label(), QStringLiteral("&Line number (1 - 1,300)"));
    QVERIFY(!note()->isVisible());
    QVERIFY(goTo()->isEnabled());
}

QTEST_MAIN(tst_GoToLineDialog)
#include "tst_gotolinedialog.moc"
