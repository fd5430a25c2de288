/*
 * Drives the find and replace dialog of a TextPane through real key clicks, mnemonics and a
 * context menu, then checks selections, status texts, buffer bytes, undo history and screen
 * pixels. Each test starts from init, which builds a fresh pane with a PaneSearch attached; most
 * then call show to load bytes and focus the pane, openDialog to press Ctrl+F or Ctrl+H, search to
 * type a pattern, and enter or alt to act. The dialog is looked up as a child of the pane on every
 * use instead of being kept. cleanup destroys the pane, and with it the dialog, so no state passes
 * between tests.
 */
#include <clocale>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "accesskeys.h"
#include "core/textsearch.h"
#include "finddialog.h"
#include "find/panesearch.h"
#include "textpane/textpane.h"

namespace {

using Offset = TextBuffer::Offset;

// Copies the string's bytes by explicit size, so zero bytes are kept and buffer text can be
// compared with QCOMPARE.
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

// Where the selection is: anchor and caret.
using Selection = std::pair<Offset, Offset>;

}

// Ctrl+F, Ctrl+H, F3, Shift+F3 and Ctrl+F3 in the pane: the "Find" and "Replace" dialog by its
// keys and mnemonics, what it finds, counts, highlights and replaces, and what it tells.
class tst_FindDialog : public QObject {
    Q_OBJECT

private slots:
    // Sets a UTF-8 C locale once for the whole run, before any pane is built.
    void initTestCase() { std::setlocale(LC_ALL, "C.UTF-8"); }
    void init();
    void cleanup();

    void keysOpenTheDialog_data();
    void keysOpenTheDialog();
    void mnemonics_data();
    void mnemonics();
    void tabGoesFromFindWhatToReplaceWith();
    void proposal_data();
    void proposal();
    void enterFindsOnWrapsAndMisses();
    void shiftEnterFindsBack();
    void countAsYouTypeAndAfterEdits();
    void historyOfThisRun();
    void invalidPatternSaysWhyAndWhere();
    void limitHitChangesNothing();
    void f3ShiftF3AndCtrlF3();
    void missWithTheDialogClosedIsANoteByTheCaret();
    void matchesOnScreenAreHighlighted();
    void theCurrentMatchShowsWhileTheDialogHasTheKeys_data();
    void theCurrentMatchShowsWhileTheDialogHasTheKeys();
    void replaceOneThenFindsOn();
    void replaceAllIsOneUndoStep_data();
    void replaceAllIsOneUndoStep();
    void replaceAllKeepsTheCaretsPlace_data();
    void replaceAllKeepsTheCaretsPlace();
    void replaceAllInSelection();
    void replaceAllInSelectionWithoutOne();
    void replaceAllWhileThePaneIsResized();
    void replaceOneFindsAMatchFromBeforeIt();
    void replacementOutsideTheTextsSetIsRefused_data();
    void replacementOutsideTheTextsSetIsRefused();
    void bytesThatAreNoCharacterAreFound();
    void typingInThePaneWithTheDialogOpen();
    void theSearchMadeOnceFollowsEveryChange_data();
    void theSearchMadeOnceFollowsEveryChange();
    void aLargeTextsCountAndPlaceAreTheCores();
    void theContextMenuOpensEachDialog_data();
    void theContextMenuOpensEachDialog();

private:
    void show(const QByteArray& text);
    // Returns null until a key or menu entry first opens the dialog, which is why openDialog
    // checks it before use.
    FindDialog* dialog() const { return m_pane->findChild<FindDialog*>(); }
    // Finds a dialog widget by its object name; a name the dialog does not use gives null.
    template <typename T> T* child(const char* name) const { return dialog()->findChild<T*>(name); }
    QComboBox* findWhat() const { return child<QComboBox>("findWhat"); }
    QString status() const { return dialog()->status(); }
    // Anchor first and caret second, so a backward selection compares differently from a forward
    // one over the same bytes.
    Selection selection() const { return {m_pane->anchorPosition(), m_pane->cursorPosition()}; }
    void openDialog(Qt::Key key = Qt::Key_F);
    // Types `text` into "Find what" over what it holds.
    void search(const QString& text);
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Alt+key, the mnemonic of `button`, which clicks it a moment later, as buttons show a click.
    void alt(Qt::Key key, const char* button);

    // Owned here and reset in cleanup, so every test gets a pane, search and dialog with nothing
    // left from the test before.
    std::unique_ptr<TextPane> m_pane;
};

void tst_FindDialog::init()
{
    m_pane = std::make_unique<TextPane>();
    // The search is attached by constructing it with the pane; no pointer is kept, so tests reach
    // it only through the pane's keys and the dialog.
    new PaneSearch(*m_pane);
    // A fixed size keeps caret rows and pixel counts comparable between runs;
    // replaceAllWhileThePaneIsResized toggles between 400 and 401 from this width.
    m_pane->resize(400, 300);
}

void tst_FindDialog::cleanup()
{
    m_pane.reset();
}

void tst_FindDialog::show(const QByteArray& text)
{
    // The bytes go in as they are, without a codec, so invalid UTF-8 and zero bytes reach the
    // buffer.
    m_pane->replaceText(TextBuffer::fromBytes({text.constData(), std::size_t(text.size())}));
    m_pane->show();
    // Focus and pixel grabs need a mapped window, hence the wait before activating it.
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    m_pane->activateWindow();
    m_pane->setFocus();
}

void tst_FindDialog::openDialog(Qt::Key key)
{
    // The key goes to the pane; the dialog's showing and the focus reaching Find what are polled,
    // since both may come after the click returns.
    QTest::keyClick(m_pane.get(), key, Qt::ControlModifier);
    QVERIFY(dialog());
    QTRY_VERIFY(dialog()->isVisible());
    QTRY_VERIFY(findWhat()->hasFocus());
}

void tst_FindDialog::search(const QString& text)
{
    // Selecting all first makes the typing replace whatever Find what holds, whether a proposal
    // from the selection or an earlier search.
    findWhat()->lineEdit()->selectAll();
    QTest::keyClicks(findWhat()->lineEdit(), text);
    // Fails at once if the combo box did not end up holding exactly the typed text.
    QCOMPARE(findWhat()->currentText(), text);
}

void tst_FindDialog::enter(Qt::KeyboardModifiers modifiers)
{
    // Return in Find what's line edit; with Shift it searches the other way, as
    // shiftEnterFindsBack checks.
    QTest::keyClick(findWhat()->lineEdit(), Qt::Key_Return, modifiers);
}

void tst_FindDialog::alt(Qt::Key key, const char* button)
{
    // The spy is made before the key and its count read before waiting, because the click may
    // arrive during the key press or later; two seconds bounds the wait.
    QSignalSpy clicked(child<QAbstractButton>(button), &QAbstractButton::clicked);
    QTest::keyClick(dialog(), key, Qt::AltModifier);
    QVERIFY(clicked.count() == 1 || clicked.wait(2000));
}

void tst_FindDialog::keysOpenTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    // Whether the replace-only widgets must be visible for that key.
    QTest::addColumn<bool>("replacing");
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << "Find" << false;
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << "Replace" << true;
}

void tst_FindDialog::keysOpenTheDialog()
{
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(bool, replacing);

    show("one two one");
    openDialog(Qt::Key(key));
    QCOMPARE(dialog()->windowTitle(), title);
    // Not modal, so the pane keeps taking keys and edits while the dialog is open.
    QVERIFY(!dialog()->isModal());
    QCOMPARE(dialog()->parentWidget(), m_pane->window());
    QCOMPARE(child<QComboBox>("replaceWith")->isVisible(), replacing);
    QCOMPARE(child<QPushButton>("replaceAll")->isVisible(), replacing);
    QCOMPARE(child<QCheckBox>("inSelection")->isVisible(), replacing);
    // The defaults: Find Next is the default button, Wrap around is on and the direction is Down.
    QVERIFY(child<QPushButton>("findNext")->isDefault());
    QVERIFY(child<QCheckBox>("wrapAround")->isChecked());
    QVERIFY(child<QRadioButton>("down")->isChecked());
    // The other key turns the open dialog into the other one.
    QTest::keyClick(m_pane.get(), key == Qt::Key_F ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
    // One dialog serves both titles: the second key must reuse it rather than add another.
    QCOMPARE(m_pane->findChildren<FindDialog*>().size(), 1);
    QCOMPARE(child<QComboBox>("replaceWith")->isVisible(), !replacing);
    // Escape closes it.
    QTest::keyClick(findWhat(), Qt::Key_Escape);
    QVERIFY(!dialog()->isVisible());
}

void tst_FindDialog::mnemonics_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("widget");
    // True for check and radio buttons, whose state must flip; false for the two combo boxes,
    // which must take the focus instead.
    QTest::addColumn<bool>("toggles");

    QTest::newRow("Alt+N Find what") << int(Qt::Key_N) << "findWhat" << false;
    QTest::newRow("Alt+P Replace with") << int(Qt::Key_P) << "replaceWith" << false;
    QTest::newRow("Alt+C Match case") << int(Qt::Key_C) << "matchCase" << true;
    QTest::newRow("Alt+W Whole word") << int(Qt::Key_W) << "wholeWord" << true;
    QTest::newRow("Alt+E Regular expression") << int(Qt::Key_E) << "regularExpression" << true;
    QTest::newRow("Alt+S Escape sequences") << int(Qt::Key_S) << "escapeSequences" << true;
    QTest::newRow("Alt+O Wrap around") << int(Qt::Key_O) << "wrapAround" << true;
    QTest::newRow("Alt+U Up") << int(Qt::Key_U) << "up" << true;
    QTest::newRow("Alt+I In selection") << int(Qt::Key_I) << "inSelection" << true;
}

void tst_FindDialog::mnemonics()
{
    QFETCH(int, key);
    QFETCH(QString, widget);
    QFETCH(bool, toggles);

    show("one two one");
    openDialog(Qt::Key_H);
    // Looked up among all widgets, not only buttons, because two targets are combo boxes.
    QWidget* target = dialog()->findChild<QWidget*>(widget);
    QVERIFY(target);
    auto* button = qobject_cast<QAbstractButton*>(target);
    // False when the target is a combo box and button is null; the value is used only for toggling
    // rows, where button is set.
    const bool checkedBefore = button && button->isChecked();
    // Focus is moved off Find what first, or Alt+N would seem to work while doing nothing.
    if (widget == QLatin1String("findWhat"))
        child<QCheckBox>("matchCase")->setFocus();
    // The dialog was opened with Ctrl+H, so replace-only targets such as Replace with and In
    // selection are visible to their mnemonics.
    QTest::keyClick(dialog(), Qt::Key(key), Qt::AltModifier);
    if (toggles)
        QTRY_COMPARE(button->isChecked(), !checkedBefore);
    else
        QTRY_VERIFY(target->hasFocus());
}

void tst_FindDialog::tabGoesFromFindWhatToReplaceWith()
{
    show("one");
    openDialog(Qt::Key_H);
    QTest::keyClick(findWhat(), Qt::Key_Tab);
    QTRY_VERIFY(child<QComboBox>("replaceWith")->hasFocus());
}

void tst_FindDialog::proposal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Offset>("from");
    QTest::addColumn<Offset>("to");
    QTest::addColumn<QString>("proposed");

    // In this text "beta" is 6 to 10 and the CR LF 10 to 12, so 6 to 14 crosses the break; 18 to
    // 318 is the 300 x's, one line but long.
    const QByteArray text = "alpha beta\r\ngamma " + QByteArray(300, 'x');
    QTest::newRow("a word selected") << text << Offset(6) << Offset(10) << "beta";
    QTest::newRow("a selection over a line break: the last search") << text << Offset(6) << Offset(14) << "last";
    QTest::newRow("a long selection: the last search") << text << Offset(18) << Offset(318) << "last";
    QTest::newRow("no selection: the last search") << text << Offset(3) << Offset(3) << "last";
}

void tst_FindDialog::proposal()
{
    QFETCH(QByteArray, text);
    QFETCH(Offset, from);
    QFETCH(Offset, to);
    QFETCH(QString, proposed);

    show(text);
    openDialog();
    // A search for "last" is typed and the dialog closed, so rows with no usable selection have an
    // earlier search to fall back to.
    search(QStringLiteral("last"));
    QTest::keyClick(findWhat(), Qt::Key_Escape);
    m_pane->setSelection(from, to);
    openDialog();
    QCOMPARE(findWhat()->currentText(), proposed);
    // The proposal is also selected, so the first key typed replaces it.
    QCOMPARE(findWhat()->lineEdit()->selectedText(), proposed);
}

void tst_FindDialog::enterFindsOnWrapsAndMisses()
{
    show("one two one\r\ntwo one");
    openDialog();
    search(QStringLiteral("one"));
    // The matches start at 0, 8 and 17; the CR LF is two bytes, which puts the third at 17.
    QTRY_COMPARE(status(), QStringLiteral("3 matches"));
    enter();
    QCOMPARE(selection(), Selection(0, 3));
    QTRY_COMPARE(status(), QStringLiteral("1 of 3 matches"));
    enter();
    QCOMPARE(selection(), Selection(8, 11));
    QTRY_COMPARE(status(), QStringLiteral("2 of 3 matches"));
    enter();
    QCOMPARE(selection(), Selection(17, 20));
    QTRY_COMPARE(status(), QStringLiteral("3 of 3 matches"));
    // The fourth Enter wraps back to 0, and the status names the wrap instead of an index.
    enter();
    QCOMPARE(selection(), Selection(0, 3));
    QCOMPARE(status(), QStringLiteral("Wrapped to the start"));
    // Without wrapping, the miss at the end leaves the selection and says so.
    alt(Qt::Key_O, "wrapAround");
    m_pane->setSelection(17, 20);
    enter();
    QCOMPARE(selection(), Selection(17, 20));
    QCOMPARE(status(), QStringLiteral("No match"));
    // A found match is the primary selection too.
    if (QGuiApplication::clipboard()->supportsSelection())
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("one"));
}

void tst_FindDialog::shiftEnterFindsBack()
{
    show("one two one two");
    // The caret starts at the end, so backward finds go to "two" at 12, then at 4, then wrap to 12
    // again.
    m_pane->setSelection(15, 15);
    openDialog();
    search(QStringLiteral("two"));
    enter(Qt::ShiftModifier);
    QCOMPARE(selection(), Selection(12, 15));
    enter(Qt::ShiftModifier);
    QCOMPARE(selection(), Selection(4, 7));
    enter(Qt::ShiftModifier);
    QCOMPARE(selection(), Selection(12, 15));
    QCOMPARE(status(), QStringLiteral("Wrapped to the end"));
    // With Up chosen, Enter goes up and Shift+Enter down.
    alt(Qt::Key_U, "up");
    enter();
    QCOMPARE(selection(), Selection(4, 7));
    enter(Qt::ShiftModifier);
    QCOMPARE(selection(), Selection(12, 15));
}

void tst_FindDialog::countAsYouTypeAndAfterEdits()
{
    show("Ab ab AB aB abc");
    openDialog();
    search(QStringLiteral("a"));
    // Case is ignored by default and every word begins with some case of "ab", so "a" and "ab"
    // both count 5; matching case leaves "ab" at 3 and the start of "abc", and whole word leaves
    // only the lone "ab".
    QTRY_COMPARE(status(), QStringLiteral("5 matches"));
    QTest::keyClicks(findWhat()->lineEdit(), QStringLiteral("b"));
    QTRY_COMPARE(status(), QStringLiteral("5 matches"));
    alt(Qt::Key_C, "matchCase");
    QTRY_COMPARE(status(), QStringLiteral("2 matches"));
    alt(Qt::Key_W, "wholeWord");
    QTRY_COMPARE(status(), QStringLiteral("1 match"));
    QTest::keyClicks(findWhat()->lineEdit(), QStringLiteral("x"));
    QTRY_COMPARE(status(), QStringLiteral("No match"));
}

void tst_FindDialog::historyOfThisRun()
{
    show("red green blue");
    openDialog();
    // Each Enter records the search: "red" given twice leaves two entries, the latest at the
    // front.
    for (const char* word : {"red", "green", "red"}) {
        search(QString::fromLatin1(word));
        enter();
    }
    QCOMPARE(findWhat()->count(), 2);
    QCOMPARE(findWhat()->itemText(0), QStringLiteral("red"));
    QCOMPARE(findWhat()->itemText(1), QStringLiteral("green"));
    // Typing alone remembers nothing.
    search(QStringLiteral("blu"));
    QCOMPARE(findWhat()->count(), 2);
}

void tst_FindDialog::invalidPatternSaysWhyAndWhere()
{
    show("a(b");
    openDialog();
    alt(Qt::Key_E, "regularExpression");
    // As a regular expression "a(b" has an unclosed group; the status must give the place of the
    // error.
    search(QStringLiteral("a(b"));
    QVERIFY2(status().contains(QStringLiteral("(at character ")), qPrintable(status()));
    // Enter with a pattern that cannot compile must leave the caret at 1.
    m_pane->setSelection(1, 1);
    enter();
    QCOMPARE(selection(), Selection(1, 1));
    QVERIFY2(status().contains(QStringLiteral("(at character ")), qPrintable(status()));
    // Mended as typed: the count comes back.
    search(QStringLiteral("a\\(b"));
    QTRY_COMPARE(status(), QStringLiteral("1 match"));
}

void tst_FindDialog::limitHitChangesNothing()
{
    // Forty x's and a z, so a pattern anchored at the end can never match and its nested
    // quantifiers backtrack heavily before failing.
    const QByteArray text = QByteArray(40, 'x') + "z";
    show(text);
    openDialog(Qt::Key_H);
    alt(Qt::Key_E, "regularExpression");
    // The pattern's own match limit, far below what its backtracking over the x's takes, is hit
    // at once on any machine, however busy: no search waits on the default limit, nor a progress
    // box on it.
    search(QStringLiteral("(*LIMIT_MATCH=1000)(x+x+)+$"));
    m_pane->setSelection(2, 2);
    enter();
    // Neither Enter nor Replace All may move the selection, change the text or leave an undo step
    // when the limit stops the search.
    QCOMPARE(selection(), Selection(2, 2));
    QVERIFY2(status().startsWith(QStringLiteral("The regular expression is too complex")), qPrintable(status()));
    alt(Qt::Key_A, "replaceAll");
    QVERIFY2(status().startsWith(QStringLiteral("The regular expression is too complex")), qPrintable(status()));
    QCOMPARE(bytes(m_pane->buffer().text()), text);
    QVERIFY(!m_pane->buffer().canUndo());
}

void tst_FindDialog::f3ShiftF3AndCtrlF3()
{
    show("cat dog cat dog cat");
    // With no search yet, F3 opens the dialog.
    QTest::keyClick(m_pane.get(), Qt::Key_F3);
    QVERIFY(dialog());
    QTRY_VERIFY(dialog()->isVisible());
    search(QStringLiteral("cat"));
    QTest::keyClick(findWhat(), Qt::Key_Escape);
    QVERIFY(!dialog()->isVisible());
    QTRY_VERIFY(m_pane->hasFocus());
    // The cats lie at 0, 8 and 16; with the caret at 1, inside the first one, F3 goes to 8 and not
    // back to 0.
    m_pane->setSelection(1, 1);
    QTest::keyClick(m_pane.get(), Qt::Key_F3);
    QCOMPARE(selection(), Selection(8, 11));
    QTest::keyClick(m_pane.get(), Qt::Key_F3);
    QCOMPARE(selection(), Selection(16, 19));
    // Shift+F3 from 16 to 19 goes back to 8 to 11.
    QTest::keyClick(m_pane.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selection(), Selection(8, 11));
    // Ctrl+F3: the selected text, here "dog", becomes the search.
    m_pane->setSelection(4, 7);
    // The next "dog" after 4 to 7 is at 12 to 15; F3 then wraps to 4 to 7, and the closed dialog's
    // Find what takes the new text.
    QTest::keyClick(m_pane.get(), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(selection(), Selection(12, 15));
    QTest::keyClick(m_pane.get(), Qt::Key_F3);
    QCOMPARE(selection(), Selection(4, 7));
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(findWhat()->currentText(), QStringLiteral("dog"));
}

void tst_FindDialog::missWithTheDialogClosedIsANoteByTheCaret()
{
    show("cat dog");
    openDialog();
    search(QStringLiteral("cow"));
    QTest::keyClick(findWhat(), Qt::Key_Escape);
    m_pane->setSelection(0, 3);
    QTest::keyClick(m_pane.get(), Qt::Key_F3);
    // A miss leaves the selection over "cat" as it was.
    QCOMPARE(selection(), Selection(0, 3));
    // Any visible label in the viewport is taken as the note, whatever its name.
    const auto note = [this] {
        for (const QLabel* label : m_pane->viewport()->findChildren<QLabel*>())
            if (label->isVisible())
                return label->text();
        return QString();
    };
    QTRY_COMPARE(note(), QStringLiteral("No match"));
    // The miss must be told without a modal box.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_FindDialog::theCurrentMatchShowsWhileTheDialogHasTheKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Find") << Qt::Key_F;
    QTest::newRow("Replace") << Qt::Key_H;
}

// The window's palette makes an inactive selection black with red text, as the text itself is:
// with the dialog active, the current match must still stand out from the text and the other
// matches.
void tst_FindDialog::theCurrentMatchShowsWhileTheDialogHasTheKeys()
{
    QFETCH(Qt::Key, key);
    QPalette palette = m_pane->palette();
    // Base and Text are the same in both groups, so the text looks alike whether the pane is
    // active or not.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::red);
    }
    // Only the inactive highlight is black on red, so an inactive selection drawn with it would
    // look like plain text.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::red);
    m_pane->setPalette(palette);
    show("needle hay needle\r\nhay hay\r\nneedle");
    // Pixels of the caret's row in neither the text's colours nor the other matches' olive,
    // nor blends of them: the selection's own. Olive pixels: another match.
    const auto rowPixels = [this] {
        const QImage image = m_pane->viewport()->grab().toImage();
        const QRect caret = m_pane->cursorRect();
        int selected = 0;
        int olive = 0;
        // Only the caret's row, clamped to the image, is scanned; after the Enter the caret ends
        // the first "needle", on the first row.
        for (int y = std::max(0, caret.top()); y <= std::min(image.height() - 1, caret.bottom()); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Black, red and olive all have zero blue, and so does every blend of them, so a
                // pixel with blue above 0x40 can only come from another selection colour.
                selected += pixel.blue() > 0x40;
                // Exact olive only, the colour of the other matches; the second "needle" on the
                // same row supplies them.
                olive += pixel == QColor(0x80, 0x80, 0x00);
            }
        return std::pair(selected, olive);
    };
    openDialog(key);
    search(QStringLiteral("needle"));
    enter();
    QCOMPARE(selection(), Selection(0, 6));
    // The dialog is active and the pane is not, the case in which the inactive palette would hide
    // the selection.
    QTRY_VERIFY(dialog()->isActiveWindow());
    QVERIFY(!m_pane->isActiveWindow());
    const auto [selected, olive] = rowPixels();
    // More than 20 such pixels means the current match has a colour of its own.
    QVERIFY2(selected > 20, qPrintable(QStringLiteral("%1 pixels of the selection").arg(selected)));
    QVERIFY(olive > 0);
    // Escape leaves it selected, the pane active with its own selection.
    QTest::keyClick(findWhat()->lineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog()->isVisible());
    QCOMPARE(selection(), Selection(0, 6));
    QTRY_VERIFY(m_pane->isActiveWindow());
    // Back in the active pane, its own selection colour must still show on that row.
    QVERIFY(rowPixels().first > 20);
}

void tst_FindDialog::matchesOnScreenAreHighlighted()
{
    show("needle hay needle\r\nhay hay\r\nneedle");
    // Counts exact olive pixels over the whole viewport, the colour the matches on screen are
    // drawn with.
    const auto highlighted = [this] {
        const QImage image = m_pane->viewport()->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixelColor(x, y) == QColor(0x80, 0x80, 0x00);
        return pixels;
    };
    // No search yet, so nothing is highlighted.
    QCOMPARE(highlighted(), 0);
    openDialog();
    search(QStringLiteral("needle"));
    const int three = highlighted();
    QVERIFY(three > 0);
    search(QStringLiteral("hay"));
    const int hay = highlighted();
    // Three "hay" are narrower than three "needle", and none stays of those.
    QVERIFY2(hay > 0 && hay < three, qPrintable(QStringLiteral("%1 %2").arg(hay).arg(three)));
    QTest::keyClick(findWhat(), Qt::Key_Escape);
    // Closing the dialog removes every highlight.
    QCOMPARE(highlighted(), 0);
}

void tst_FindDialog::replaceOneThenFindsOn()
{
    show("cat dog cat");
    openDialog(Qt::Key_H);
    search(QStringLiteral("cat"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("cow"));
    // Not on a match: Replace finds the first one.
    alt(Qt::Key_R, "replace");
    QCOMPARE(selection(), Selection(0, 3));
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("cat dog cat"));
    // With the match now selected, Replace changes it and selects the next one at 8 to 11, whose
    // offsets stay put because "cow" is as long as "cat".
    alt(Qt::Key_R, "replace");
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("cow dog cat"));
    QCOMPARE(selection(), Selection(8, 11));
    // Undo restores the text; the selection after it is not checked.
    m_pane->undo();
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("cat dog cat"));
    // A group of a regular expression, and an escape in a literal's replacement.
    alt(Qt::Key_E, "regularExpression");
    search(QStringLiteral("c(a)t"));
    // $1 refers to the group, so "cat" becomes "[a]".
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("[$1]"));
    m_pane->setSelection(0, 3);
    alt(Qt::Key_R, "replace");
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("[a] dog cat"));
    // Regular expression off and escape sequences on: the literal replacement "\t" goes in as a
    // tab byte.
    alt(Qt::Key_E, "regularExpression");
    alt(Qt::Key_S, "escapeSequences");
    search(QStringLiteral("cat"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("\\t"));
    m_pane->setSelection(8, 11);
    alt(Qt::Key_R, "replace");
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("[a] dog \t"));
}

void tst_FindDialog::replaceAllIsOneUndoStep_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("status");

    QTest::newRow("literal") << QByteArray("a-b-c-d") << false << false << "-" << "+=" << QByteArray("a+=b+=c+=d")
                             << "Replaced 3";
    // The escape "\n" is expected to go in as the two bytes CR LF.
    QTest::newRow("escapes: a line break") << QByteArray("a;b;c") << false << true << ";" << "\\n"
                                           << QByteArray("a\r\nb\r\nc") << "Replaced 2";
    // The template swaps the two groups: "x=1" becomes "1:x".
    QTest::newRow("regular expression with a group") << QByteArray("x=1, y=22") << true << false << "(\\w)=(\\d+)"
                                                     << "$2:$1" << QByteArray("1:x, 22:y") << "Replaced 2";
    // x* matches the empty string at four places in "abc", before each letter and at the end; each
    // is replaced once, so the search must step past an empty match instead of finding it again.
    QTest::newRow("an empty match never loops") << QByteArray("abc") << true << false << "x*" << "-"
                                                << QByteArray("-a-b-c-") << "Replaced 4";
    // No match: the text stays as it was and no undo step is made, as checked below.
    QTest::newRow("none") << QByteArray("abc") << false << false << "z" << "y" << QByteArray("abc") << "No match";
}

void tst_FindDialog::replaceAllIsOneUndoStep()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, regularExpression);
    QFETCH(bool, escapes);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QByteArray, result);
    QFETCH(QString, status);

    show(text);
    // Set before opening, so the undo below can be checked to restore exactly this selection.
    m_pane->setSelection(1, 2);
    openDialog(Qt::Key_H);
    child<QCheckBox>("regularExpression")->setChecked(regularExpression);
    child<QCheckBox>("escapeSequences")->setChecked(escapes);
    search(find);
    child<QComboBox>("replaceWith")->setEditText(replace);
    alt(Qt::Key_A, "replaceAll");
    QCOMPARE(bytes(m_pane->buffer().text()), result);
    QCOMPARE(this->status(), status);
    // The count of the new text, which comes a moment later, leaves it told.
    QTest::qWait(300);
    QCOMPARE(this->status(), status);
    // Nothing was replaced, so there must be nothing to undo.
    if (result == text) {
        QVERIFY(!m_pane->buffer().canUndo());
        return;
    }
    // One Ctrl+Z in the pane gives back the text, the caret and the selection.
    m_pane->activateWindow();
    m_pane->setFocus();
    // One Ctrl+Z must undo every replacement and leave canUndo false, so they formed a single
    // step.
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), text);
    QCOMPARE(selection(), Selection(1, 2));
    QVERIFY(!m_pane->buffer().canUndo());
}

void tst_FindDialog::replaceAllKeepsTheCaretsPlace_data()
{
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<Offset>("caret");
    QTest::addColumn<Offset>("after");

    // 3,000 lines "ab", the caret on line 2,001.
    QTest::newRow("longer, at a line's start") << false << "ab" << "xyz" << Offset(2000 * 4) << Offset(2000 * 5);
    QTest::newRow("shorter, at a line's start") << false << "ab" << "" << Offset(2000 * 4) << Offset(2000 * 2);
    // A caret at 8,001 lies inside "ab" and moves to the end of its replacement: 10,000 plus the
    // three bytes of "xyz".
    QTest::newRow("inside a match: after its replacement") << false << "ab" << "xyz" << Offset(2000 * 4 + 1)
                                                           << Offset(2000 * 5 + 3);
    // The caret at 8,002 sits just after the match; "$1$1$1" gives "aaa", five bytes a line, so it
    // lands at 10,003.
    QTest::newRow("a template") << true << "(a)b" << "$1$1$1" << Offset(2000 * 4 + 2) << Offset(2000 * 5 + 3);
}

void tst_FindDialog::replaceAllKeepsTheCaretsPlace()
{
    QFETCH(bool, regularExpression);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(Offset, caret);
    QFETCH(Offset, after);

    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "ab\r\n";
    show(text);
    // The caret's row is brought to the middle of the view, and its y is kept to check the view
    // returns to the same place.
    m_pane->showCentred(caret);
    const int caretY = m_pane->cursorRect().y();
    openDialog(Qt::Key_H);
    child<QCheckBox>("regularExpression")->setChecked(regularExpression);
    search(find);
    child<QComboBox>("replaceWith")->setEditText(replace);
    alt(Qt::Key_A, "replaceAll");
    // The count is told with a thousands separator.
    QCOMPARE(status(), QStringLiteral("Replaced 3,000"));
    QCOMPARE(selection(), Selection(after, after));
    // The view shows the caret where it was on screen.
    QCOMPARE(m_pane->cursorRect().y(), caretY);
}

void tst_FindDialog::replaceAllInSelection()
{
    show("aaa aaa aaa");
    m_pane->setSelection(4, 7);
    openDialog(Qt::Key_H);
    // A selection of one short line is proposed: typed over here.
    search(QStringLiteral("a"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("bb"));
    alt(Qt::Key_I, "inSelection");
    alt(Qt::Key_A, "replaceAll");
    // Only the three a's between 4 and 7 change; the selection grows by three bytes, to 4 to 10,
    // to cover their replacements.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("aaa bbbbbb aaa"));
    QCOMPARE(selection(), Selection(4, 10));
    QCOMPARE(status(), QStringLiteral("Replaced 3"));
}

void tst_FindDialog::replaceAllInSelectionWithoutOne()
{
    show("aaa");
    m_pane->setSelection(1, 1);
    openDialog(Qt::Key_H);
    search(QStringLiteral("a"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("b"));
    alt(Qt::Key_I, "inSelection");
    alt(Qt::Key_A, "replaceAll");
    // With an empty selection and In selection checked, Replace All changes nothing and leaves no
    // undo step.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("aaa"));
    QCOMPARE(status(), QStringLiteral("There is no selection"));
    QVERIFY(!m_pane->buffer().canUndo());
}

// A large text, its Replace All running while the pane is resized again and again, as the
// window is while its edge is dragged or it is maximized with the progress box up: the pane lays
// out the text meanwhile (its rows, its scroll bar), and what the job makes goes in whole.
void tst_FindDialog::replaceAllWhileThePaneIsResized()
{
    std::string text;
    std::string expected;
    // 300,000 lines, each holding "key=" once, with the expected text built alongside.
    for (int line = 0; line < 300000; ++line) {
        const std::string number = std::to_string(line);
        text += "line " + number + ": key=" + number + "\r\n";
        expected += "line " + number + ": Key: " + number + "\r\n";
    }
    show(bytes(text));
    m_pane->setSelection(7, 7);
    openDialog(Qt::Key_H);
    search(QStringLiteral("key="));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("Key: "));
    QTimer resizer;
    int underTheBox = 0;
    // Every millisecond the width flips between 400 and 401, and ticks are counted while a modal
    // box is up; the count is only logged, not checked.
    connect(&resizer, &QTimer::timeout, this, [&] {
        m_pane->resize(m_pane->width() == 400 ? 401 : 400, 300);
        underTheBox += QApplication::activeModalWidget() ? 1 : 0;
    });
    resizer.start(1);
    // The resizes run whenever an event loop turns, whether in the spy's wait inside alt or in a
    // box of the job's own.
    alt(Qt::Key_A, "replaceAll");
    resizer.stop();
    qInfo("resized %d times while the progress box was up", underTheBox);
    QCOMPARE(status(), QStringLiteral("Replaced 300,000"));
    QCOMPARE(bytes(m_pane->buffer().text()), bytes(expected));
    // 300,001 lines, since the final CR LF is followed by an empty line.
    QCOMPARE(m_pane->buffer().lineCount(), Offset(300001));
    QCOMPARE(m_pane->buffer().offsetOfLine(150000), Offset(expected.find("line 150000:")));
    m_pane->activateWindow();
    m_pane->setFocus();
    QTest::keyClick(m_pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(bytes(m_pane->buffer().text()), bytes(text));
    QCOMPARE(selection(), Selection(7, 7));
    QVERIFY(!m_pane->buffer().canUndo());
}

// The match of a\Kb starts at the b, but a scan finds it from the a before it.
void tst_FindDialog::replaceOneFindsAMatchFromBeforeIt()
{
    show("ab ab b");
    m_pane->setSelection(0, 0);
    openDialog(Qt::Key_H);
    alt(Qt::Key_E, "regularExpression");
    search(QStringLiteral("a\\Kb"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("X"));
    // The first press selects the b at 1, the second replaces it and selects the b at 4, the third
    // replaces that one; the lone b at 6 has no a before it and is never matched.
    for (int press = 0; press < 3; ++press)
        alt(Qt::Key_R, "replace");
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("aX aX b"));
}

void tst_FindDialog::replacementOutsideTheTextsSetIsRefused_data()
{
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("replace");
    QTest::newRow("typed") << false << false << QStringLiteral("\u20ac");
    QTest::newRow("typed into a template") << true << false << QStringLiteral("[\u20ac]");
    QTest::newRow("an escape sequence") << false << true << QStringLiteral("\\u20AC");
}

// The text stays in its one set: a replacement that holds a character it cannot hold changes
// nothing and says so as typing does, Replace All and Replace alike.
void tst_FindDialog::replacementOutsideTheTextsSetIsRefused()
{
    QFETCH(bool, regularExpression);
    QFETCH(bool, escapes);
    QFETCH(QString, replace);
    // This test builds its own pane with an ISO-8859-1 codec, and the assignment destroys the one
    // init made.
    m_pane = std::make_unique<TextPane>(TextCodec("ISO-8859-1"));
    new PaneSearch(*m_pane);
    m_pane->resize(400, 300);
    // In ISO-8859-1 the byte 0xE4 is U+00E4, so the text holds two of the character searched for
    // below.
    show("\xe4 \xe4");
    m_pane->setSelection(0, 0);
    openDialog(Qt::Key_H);
    child<QCheckBox>("regularExpression")->setChecked(regularExpression);
    child<QCheckBox>("escapeSequences")->setChecked(escapes);
    findWhat()->setEditText(QStringLiteral("\u00e4"));
    child<QComboBox>("replaceWith")->setEditText(replace);
    // U+20AC is not in ISO-8859-1, so each row's replacement, whether typed, in a template or
    // given as an escape, must be refused with this note.
    const QString note = QStringLiteral("The character \u201c\u20ac\u201d (U+20AC) is not in the character set ISO-8859-1.");
    alt(Qt::Key_A, "replaceAll");
    QCOMPARE(status(), note);
    // Selecting the first match makes Replace replace at once instead of only finding.
    m_pane->setSelection(0, 1);
    alt(Qt::Key_R, "replace");
    QCOMPARE(status(), note);
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("\xe4 \xe4"));
    QVERIFY(!m_pane->buffer().canUndo());
    // What the set holds goes in.
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("\u00f6"));
    alt(Qt::Key_A, "replaceAll");
    // U+00F6 is in the set and goes in as the byte 0xF6 at both places.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("\xf6 \xf6"));
}

void tst_FindDialog::bytesThatAreNoCharacterAreFound()
{
    // A byte that is no UTF-8 and a zero byte, found through escape sequences.
    show(QByteArray("ab\xff" "cd", 5) + QByteArray(1, '\0') + "ef");
    openDialog(Qt::Key_H);
    alt(Qt::Key_S, "escapeSequences");
    search(QStringLiteral("\\xFFc"));
    enter();
    // The byte 0xFF and the "c" after it are matched as two bytes, 2 to 4.
    QCOMPARE(selection(), Selection(2, 4));
    search(QStringLiteral("\\x00"));
    child<QComboBox>("replaceWith")->setEditText(QStringLiteral("\\t"));
    alt(Qt::Key_A, "replaceAll");
    // The zero byte at 5 becomes a tab, and the 0xFF byte is left as it was.
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("ab\xff" "cd\tef"));
    // What is typed goes through the pane's codec, as typing in the pane does.
    findWhat()->setEditText(QString::fromUtf8("\xc3\xa9"));
    m_pane->replaceText(TextBuffer::fromBytes("caf\xc3\xa9"));
    m_pane->setSelection(0, 0);
    enter();
    // The match covers two bytes, 3 to 5, because offsets count bytes.
    QCOMPARE(selection(), Selection(3, 5));
}

void tst_FindDialog::typingInThePaneWithTheDialogOpen()
{
    show("one one");
    openDialog();
    search(QStringLiteral("one"));
    QTRY_COMPARE(status(), QStringLiteral("2 matches"));
    m_pane->activateWindow();
    m_pane->setFocus();
    // The caret at 7, the end, so " one" is appended.
    m_pane->setSelection(7, 7);
    QTest::keyClicks(m_pane.get(), QStringLiteral(" one"));
    QCOMPARE(bytes(m_pane->buffer().text()), QByteArray("one one one"));
    QVERIFY(dialog()->isVisible());
    // The dialog stays open and its count follows the edit from 2 to 3.
    QTRY_COMPARE(status(), QStringLiteral("3 matches"));
}

namespace {

// What changes between two Enters of the same search typed once.
enum class Change { Nothing, Text, MatchCase, WholeWord, RegularExpression, Pattern };

}

// Registers Change so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Change)

void tst_FindDialog::theSearchMadeOnceFollowsEveryChange_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Selection>("first");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("count");
    QTest::addColumn<Selection>("second");
    // In "Abc axb a.b ab Ab ab", both Enters from the start.
    QTest::newRow("nothing") << "ab" << Selection(0, 2) << Change::Nothing << "1 of 4 matches" << Selection(0, 2);
    QTest::newRow("the text, a match put before") << "ab" << Selection(0, 2) << Change::Text << "5 matches" << Selection(1, 3);
    QTest::newRow("match case") << "ab" << Selection(0, 2) << Change::MatchCase << "2 matches" << Selection(12, 14);
    QTest::newRow("whole word") << "ab" << Selection(0, 2) << Change::WholeWord << "3 matches" << Selection(12, 14);
    QTest::newRow("regular expression") << "a.b" << Selection(8, 11) << Change::RegularExpression << "2 matches"
                                        << Selection(4, 7);
    // In that text "ab" matches, ignoring case, at 0, 12, 15 and 18; typing "xab " first adds one
    // and moves the first to 1; matching case leaves 12 and 18; whole word leaves 12, 15 and 18;
    // as a regular expression "a.b" also takes "axb" at 4.
    QTest::newRow("the pattern") << "ab" << Selection(0, 2) << Change::Pattern << "1 match" << Selection(4, 7);
}

// The search is made once for what was typed and run by every Enter after it; whatever changes
// in between, the next Enter finds what a search made afresh finds.
void tst_FindDialog::theSearchMadeOnceFollowsEveryChange()
{
    QFETCH(QString, pattern);
    QFETCH(Selection, first);
    QFETCH(Change, change);
    QFETCH(QString, count);
    QFETCH(Selection, second);
    show("Abc axb a.b ab Ab ab");
    openDialog();
    search(pattern);
    // Both Enters start from 0, so they differ only by the change.
    m_pane->setSelection(0, 0);
    enter();
    QCOMPARE(selection(), first);
    switch (change) {
    case Change::Nothing:
        break;
    case Change::Text:
        // The text is typed at the start of the pane, then the dialog gets the keys back so the
        // next Enter reaches Find what.
        m_pane->activateWindow();
        m_pane->setFocus();
        m_pane->setSelection(0, 0);
        QTest::keyClicks(m_pane.get(), QStringLiteral("xab "));
        dialog()->activateWindow();
        findWhat()->setFocus();
        break;
    case Change::MatchCase:
        alt(Qt::Key_C, "matchCase");
        break;
    case Change::WholeWord:
        alt(Qt::Key_W, "wholeWord");
        break;
    case Change::RegularExpression:
        alt(Qt::Key_E, "regularExpression");
        break;
    case Change::Pattern:
        search(QStringLiteral("axb"));
        break;
    }
    // Waiting for the new count also makes sure the change has reached the dialog before the
    // second Enter.
    QTRY_COMPARE(status(), count);
    m_pane->setSelection(0, 0);
    enter();
    QCOMPARE(selection(), second);
}

// A text of many spans, its matches on each side of where the one count cuts it: what the
// dialog counts, finds and tells is what the core gives for the same search.
void tst_FindDialog::aLargeTextsCountAndPlaceAreTheCores()
{
    std::string text;
    std::vector<Offset> needles;
    // Lines are added until the text passes 18 MiB; every 997th line starts with "abcNeedle",
    // whose capital N, three bytes in, is recorded, so with match case only those are found and
    // not each line's lowercase "needle".
    for (int line = 0; text.size() < (std::size_t(18) << 20); ++line) {
        if (line % 997 == 0) {
            needles.push_back(text.size() + 3);
            text += "abcNeedle";
        }
        text += "abcdefghijklmnopqrstuvwxyz0123456789 abcdefghijklmnopqrstuvwxyz0123456789 needle\r\n";
    }
    show(QByteArray::fromStdString(text));
    openDialog();
    alt(Qt::Key_C, "matchCase");
    search(QStringLiteral("Needle"));
    // The core's own search, for the same query over the same buffer, gives the count and places
    // the dialog must agree with.
    const TextSearch core(SearchQuery {"Needle", true}, m_pane->codec());
    const Offset total = core.count(m_pane->buffer());
    QCOMPARE(total, Offset(needles.size()));
    QTRY_COMPARE(status(), QStringLiteral("%1 matches").arg(total));
    // The first needle, one a third of the way, the middle one and the last.
    for (const std::size_t index : {std::size_t(0), needles.size() / 3, needles.size() / 2, needles.size() - 1}) {
        // One byte before the chosen needle, so the next match is that needle.
        const Offset from = needles[index] - 1;
        m_pane->setSelection(from, from);
        enter();
        const auto found = core.findNext(m_pane->buffer(), from, true);
        QVERIFY(found);
        QCOMPARE(selection(), Selection(found->match.from, found->match.to));
        QCOMPARE(found->match.from, needles[index]);
        // The status gives the match's position among all of them, counted from 1.
        QTRY_COMPARE(status(), QStringLiteral("%1 of %2 matches").arg(index + 1).arg(total));
    }
}

void tst_FindDialog::theContextMenuOpensEachDialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Each text holds the ampersand of its access key and, after a tab, the shortcut.
    QTest::newRow("Find") << "find" << "&Find...\tCtrl+F" << "Find";
    QTest::newRow("Replace") << "replace" << "R&eplace...\tCtrl+H" << "Replace";
    QTest::newRow("Go to Line") << "go-to-line" << "&Go to Line...\tCtrl+G" << "Go to Line";
}

// Find, Replace and Go to Line in a group of their own after Select All, their keys shown.
void tst_FindDialog::theContextMenuOpensEachDialog()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, title);

    show("one two");
    QStringList group;
    QStringList entries;
    // Queued so it runs once the menu is up: it reads the entries, closes the menu and triggers
    // the chosen action.
    QTimer::singleShot(0, m_pane.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup open, group stays empty and the comparison after sendEvent fails.
        if (!menu)
            return;
        const QList<QAction*> actions = menu->actions();
        for (const QAction* action : actions)
            entries << action->text();
        // The room's group comes after the pane's own entries, behind a separator of its own.
        const qsizetype selectAll = actions.indexOf(menu->findChild<QAction*>(QStringLiteral("select-all")));
        const qsizetype find = actions.indexOf(menu->findChild<QAction*>(QStringLiteral("find")));
        if (selectAll >= 0 && find > selectAll) {
            // Four actions from the one just before "find": a separator and the three entries are
            // expected.
            for (const QAction* action : actions.mid(find - 1, 4))
                group << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        }
        QAction* chosen = menu->findChild<QAction*>(entry);
        QCOMPARE(chosen->text(), text);
        menu->close();
        chosen->trigger();
    });
    // group and entries must be filled by the queued call by the time sendEvent returns, since
    // they are compared right after it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), m_pane->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_pane->viewport(), &event);
    QCOMPARE(group, QStringList({"|", "find", "replace", "go-to-line"}));
    // Each access key opens one entry: the pane's, the character sets' and these.
    QVERIFY2(sharedAccessKeys(entries).isEmpty(), qPrintable(sharedAccessKeys(entries).join(" | ")));
    // More than ten entries, so the access key check covers the pane's and the character sets'
    // entries as well as these three.
    QVERIFY(entries.size() > 10);
    QDialog* opened = nullptr;
    // The chosen dialog opens after the menu has closed, so it is polled for as the active window.
    QTRY_VERIFY((opened = qobject_cast<QDialog*>(QApplication::activeWindow())));
    QCOMPARE(opened->windowTitle(), title);
}

QTEST_MAIN(tst_FindDialog)
#include "tst_finddialog.moc"
