/*
 * Qt Test suite that opens the real modal boxes from SystemBoxes and the file dialog a FileDialog
 * component builds, and checks what they show and what they return. Each test arms whenModalShows
 * before the call that opens a box. That call blocks in the box's own event loop, and the queued
 * check runs inside that loop: it copies what it sees into locals captured by reference and then
 * dismisses the box. Once the call returns, the test compares those locals. initTestCase gives the
 * shared m_boxes its title and a shown main window, and the file dialog tests hand m_boxes to each
 * component through setBoxes.
 */
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/filedialog.h"
#include "controls/placement.h"
#include "controls/showablepath.h"
#include "controls/systemboxes.h"

// Lets a QTest data column hold a std::function, which the QFETCH of each dismissal row needs.
Q_DECLARE_METATYPE(std::function<void(QWidget*)>)

using Dismissal = std::function<void(QWidget*)>;

// The real boxes: the info box's and the error box's settings and every way to dismiss them,
// and the file dialog built from a dialog component's settings.
class tst_SystemBoxes : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once, before every other slot, so the shared m_boxes is set up before any
    // box opens.
    void initTestCase();
    void infoBox_data();
    void infoBox();
    void infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed_data();
    void infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed();
    void aLongTitleDoesNotWidenTheInfoBox();
    void errorBox();
    void showablePath_data();
    void showablePath();
    void aLongPathWrapsInsideTheBox_data();
    void aLongPathWrapsInsideTheBox();
    void fileDialogFromItsSettings_data();
    void fileDialogFromItsSettings();
    void fileDialogReturnsTheTypedPath();
    void fileDialogTakesAPathTypedThroughItsFolders_data();
    void fileDialogTakesAPathTypedThroughItsFolders();
    void fileDialogTakesTheNameFieldWhateverTheListDidMeanwhile_data();
    void fileDialogTakesTheNameFieldWhateverTheListDidMeanwhile();
    void cancelledFileDialogChangesNothing();
    void fileDialogListsAFolderWithoutReadingItsFiles();

private:
    // Runs `inspect` on the modal box as soon as it is up and active. A box that a failed check
    // left up is closed, so that the test fails instead of waiting for ever.
    static void whenModalShows(std::function<void(QWidget*)> inspect)
    {
        // The zero-time timer only fires when an event loop runs, and the test itself is blocked
        // in the call that opens the box, so this check runs inside that box's modal loop.
        // whenModalShows must therefore be called before that call, never after it.
        QTimer::singleShot(0, [inspect] {
            QWidget* box = nullptr;
            // Polls until a modal widget exists and is visible, because the timer can fire before
            // the box is shown.
            QTRY_VERIFY((box = QApplication::activeModalWidget()) && box->isVisible());
            // Waiting for activation makes sure the key clicks sent by inspect reach the box.
            QVERIFY(QTest::qWaitForWindowActive(box));
            inspect(box);
            // The comparison with box means that a different modal widget raised afterwards is
            // left alone.
            if (QApplication::activeModalWidget() == box && box->isVisible()) {
                box->close();
                QFAIL("the box stayed up");
            }
        });
    }

    // The window the boxes are placed against; expected positions are computed from its screen's
    // geometry.
    QWidget m_mainWindow;
    // Shared by most tests, so the title and main window set in initTestCase hold for every box
    // they open.
    SystemBoxes m_boxes;
};

void tst_SystemBoxes::initTestCase()
{
    m_boxes.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    m_mainWindow.resize(300, 200);
    m_mainWindow.show();
    // The main window is exposed before setMainWindow, so boxes opened later have a shown window
    // to relate to.
    QVERIFY(QTest::qWaitForWindowExposed(&m_mainWindow));
    m_boxes.setMainWindow(&m_mainWindow);
}

void tst_SystemBoxes::infoBox_data()
{
    // Every row must leave no modal widget behind, which infoBox checks after showMessage returns.
    QTest::addColumn<Dismissal>("dismiss");
    QTest::newRow("click OK") << Dismissal([](QWidget* box) {
        // The widget handed over is the QMessageBox, so the static_cast reaches its OK button.
        QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::newRow("space on OK") << Dismissal([](QWidget* box) {
        QTest::keyClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::Key_Space);
    });
    // Return triggers the default button and Escape the escape button; infoBox checks that both
    // are OK.
    QTest::newRow("enter") << Dismissal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QTest::newRow("escape") << Dismissal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QTest::newRow("close box") << Dismissal([](QWidget* box) { box->close(); });
}

void tst_SystemBoxes::infoBox()
{
    QFETCH(Dismissal, dismiss);
    QString title, text;
    // The starting values are the opposite of the expected ones, so a check that never ran fails
    // the comparisons below.
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool okIsDefault = false, okIsEscape = false, okHasFocus = false, plain = false;
    QPoint position, expected;
    // The captured locals are filled before showMessage returns, because the lambda runs inside
    // its modal loop.
    whenModalShows([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        plain = box->textFormat() == Qt::PlainText;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        okIsDefault = box->defaultButton() == ok;
        okIsEscape = box->escapeButton() == ok;
        // Focus can arrive after activation, so this polls for up to 2000 ms; a missing OK button
        // yields false.
        okHasFocus = ok && QTest::qWaitFor([ok] { return ok->hasFocus(); }, 2000);
        position = box->pos();
        // Computed from the main window's screen and the box's own size; the file dialog test uses
        // 3 where this uses 2.
        expected = boxPosition(m_mainWindow.screen()->geometry(), box->size(), 2);
        // The info box has OK and nothing else.
        QCOMPARE(box->buttons().size(), 1);
        dismiss(box);
    });
    // Blocks until the dismissal in the lambda closes the box.
    m_boxes.showMessage(QStringLiteral("Programmed by zelm tevu , tinkerbox"));
    QCOMPARE(title, QStringLiteral("Tevu zelm's Quillstone"));
    QCOMPARE(text, QStringLiteral("Programmed by zelm tevu , tinkerbox"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(plain);
    QVERIFY(okIsDefault);
    QVERIFY(okIsEscape);
    QVERIFY(okHasFocus);
    QCOMPARE(position, expected);
    // No modal widget is left once the box is gone.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_SystemBoxes::infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed_data()
{
    // Reuses infoBox's rows, so the second box is checked after each way of dismissing the first.
    infoBox_data();
}

void tst_SystemBoxes::infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed()
{
    QFETCH(Dismissal, dismiss);
    QStringList seen;
    whenModalShows([&](QWidget* first) {
        seen << static_cast<QMessageBox*>(first)->text();
        dismiss(first);
    });
    m_boxes.showMessage(QStringLiteral("Programmed by zelm tevu , tinkerbox"));
    // Armed only after the first showMessage has returned, so it catches the second box and not
    // the first.
    whenModalShows([&](QWidget* second) {
        seen << static_cast<QMessageBox*>(second)->text();
        QTest::keyClick(second, Qt::Key_Return);
    });
    m_boxes.showMessage(QStringLiteral("Arbeitszeit : 5-6 Tage"));
    // If the second box never appeared, seen would hold one text and this fails.
    QCOMPARE(seen, (QStringList{"Programmed by zelm tevu , tinkerbox", "Arbeitszeit : 5-6 Tage"}));
}

void tst_SystemBoxes::aLongTitleDoesNotWidenTheInfoBox()
{
    // A separate SystemBoxes per title, so the shared m_boxes keeps its title.
    const auto shownSize = [this](const QString& title) {
        SystemBoxes boxes;
        boxes.setTitle(title);
        boxes.setMainWindow(&m_mainWindow);
        QSize size;
        QString shownTitle;
        whenModalShows([&](QWidget* box) {
            // Processes events for 50 ms before the size is read.
            QTest::qWait(50);
            size = box->size();
            shownTitle = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        });
        boxes.showMessage(QStringLiteral("Arbeitszeit : 5-6 Tage"));
        return std::pair(size, shownTitle);
    };
    // 23 characters of name plus 120 wide letters, 143 in all.
    const QString longTitle = QStringLiteral("Tevu zelm's Quillstone ") + QString(120, u'W');
    const auto [shortSize, shortTitle] = shownSize(QStringLiteral("T"));
    const auto [longSize, shownLongTitle] = shownSize(longTitle);
    // The long title is shown in full, yet the box keeps the size it has with the one-letter title
    // "T".
    QCOMPARE(shownLongTitle, longTitle);
    QCOMPARE(longSize, shortSize);
}

void tst_SystemBoxes::errorBox()
{
    QString title, text;
    // Starts at NoIcon so the Critical check fails if the lambda never ran.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool mainWindowBlocked = false;
    whenModalShows([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        // The error box must be modal, which blocks input to the main window.
        mainWindowBlocked = QApplication::activeModalWidget() == box && box->isModal();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Blocks until the Return key in the lambda closes the box.
    m_boxes.showError(QStringLiteral("Cannot open file /tmp/effects."));
    QCOMPARE(title, QStringLiteral("Tevu zelm's Quillstone"));
    QCOMPARE(text, QStringLiteral("Cannot open file /tmp/effects."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QVERIFY(mainWindowBlocked);
}

// A path as a box shows it: inside a first-strong isolate, what is invisible or acts on the
// text in the pane's hex notation, a break opportunity between graphemes (left out here).
void tst_SystemBoxes::showablePath_data()
{
    // Raw bytes, so rows can hold bytes that are not valid UTF-8.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/tmp/effects.fxp") << u"/tmp/effects.fxp"_qs;
    // A code point that reorders or hides text is shown as U+ and its hex between the marks U+2039
    // and U+203A.
    QTest::newRow("right-to-left override") << QByteArray("/tmp/\xe2\x80\xaegnp.fxp") << u"/tmp/\u2039U+202E\u203Agnp.fxp"_qs;
    QTest::newRow("isolates and marks") << QByteArray("a\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c")
                                        << u"a\u2039U+2069\u203A\u2039U+200F\u203A\u2039U+061C\u203A"_qs;
    // Control bytes are shown as two hex digits between the same marks, without U+.
    QTest::newRow("line break and tab") << QByteArray("a\nb\tc\r") << u"a\u20390A\u203Ab\u203909\u203Ac\u20390D\u203A"_qs;
    QTest::newRow("zero byte and delete") << QByteArray("a\0\x7f", 3) << u"a\u203900\u203A\u20397F\u203A"_qs;
    // Each byte that does not decode is shown on its own as two hex digits.
    QTest::newRow("bytes that are no UTF-8") << QByteArray("/tmp/bad\xff\xc3.fxp") << u"/tmp/bad\u2039FF\u203A\u2039C3\u203A.fxp"_qs;
    // All three bytes are escaped one by one, so this sequence is not decoded as a character.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << u"\u2039ED\u203A\u2039A0\u203A\u203980\u203A"_qs;
    // The line and paragraph separators are shown by short names, LS and PS.
    QTest::newRow("separators") << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xa9") << u"a\u2039LS\u203Ab\u2039PS\u203A"_qs;
    QTest::newRow("spaces other than the space") << QByteArray("a b\xc2\xa0\xe2\x80\x8b") << u"a b\u2039U+00A0\u203A\u2039U+200B\u203A"_qs;
    // The marks themselves are escaped, so the literal FF between them stays plain text and cannot
    // pass for an escaped byte.
    QTest::newRow("the notation's own marks") << QByteArray("\xe2\x80\xb9" "FF\xe2\x80\xba") << u"\u2039U+2039\u203AFF\u2039U+203A\u203A"_qs;
    QTest::newRow("letters of other scripts stay") << QByteArray("/tmp/\xd7\xa9\xc3\xa9\xe4\xb8\xad\xf0\x9f\x8e\x86")
                                                   << u"/tmp/\u05e9\u00e9\u4e2d\U0001F386"_qs;
    QTest::newRow("an accent stays on its letter") << QByteArray("e\xcc\x81x") << u"e\u0301x"_qs;
    // An empty path still gets the two isolate characters, which the checks below require.
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_SystemBoxes::showablePath()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, shown);
    // The explicit size carries the zero byte of the zero-byte row, which a length taken from
    // constData would stop at.
    QString text = ::showablePath({path.constData(), std::size_t(path.size())});
    // U+2068 opens and U+2069 closes the isolate around the whole path.
    QVERIFY(text.startsWith(QChar(0x2068)));
    QVERIFY(text.endsWith(QChar(0x2069)));
    text = text.mid(1, text.size() - 2);
    // Break opportunities between graphemes, none inside one.
    QVERIFY(!text.contains(QStringLiteral("\u200B\u0301")));
    // Only the inserted break opportunities are removed; a U+200B inside the path shows as escaped
    // text and survives this.
    text.remove(QChar(0x200B));
    QCOMPARE(text, shown);
    // Neither a raw right-to-left override nor a raw newline may reach the box.
    QVERIFY(!text.contains(QChar(0x202E)) && !text.contains(u'\n'));
}

// A path as long as a path may be, or one of bytes that each show as four characters, is
// wrapped inside the box: nothing runs past its edge and the box fits on the screen.
void tst_SystemBoxes::aLongPathWrapsInsideTheBox_data()
{
    QTest::addColumn<QByteArray>("path");
    // Each repeat is a slash, 199 letters and a slash, 201 bytes, so 20 repeats make 4020 bytes.
    QTest::newRow("4,000 bytes in names of 200") << ("/" + QByteArray(199, 'n') + "/").repeated(20);
    // 3001 bytes with no slash after the first, so the text has no natural place to break.
    QTest::newRow("one name without a break") << "/" + QByteArray(3000, 'n');
    // Each invalid byte is shown as four characters, the two marks around two hex digits, so about
    // 4000 characters.
    QTest::newRow("bytes that are no UTF-8") << "/" + QByteArray(1000, '\xff');
}

void tst_SystemBoxes::aLongPathWrapsInsideTheBox()
{
    QFETCH(QByteArray, path);
    QRect box, label, screen;
    int labelTextHeight = 0;
    whenModalShows([&](QWidget* widget) {
        // The message box's text label, found by the object name QMessageBox gives it.
        auto* shown = widget->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(shown);
        box = widget->frameGeometry();
        // The label's rectangle in the box's own coordinates, to compare with the box width.
        label = QRect(shown->mapTo(widget, QPoint()), shown->size());
        // The height the wrapped text needs at the label's current width.
        labelTextHeight = shown->heightForWidth(shown->width());
        // The available geometry leaves out areas the desktop reserves.
        screen = widget->screen()->availableGeometry();
        QTest::keyClick(widget, Qt::Key_Return);
    });
    m_boxes.showError("Cannot open file " + ::showablePath({path.constData(), std::size_t(path.size())}) + ".");
    QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                                 .arg(box.width()).arg(box.height()).arg(screen.width()).arg(screen.height())));
    // The label ends inside the box, so no text runs past its edge.
    QVERIFY(label.right() < box.width());
    // The label is at least as tall as its wrapped text, so no lines are cut off.
    QVERIFY2(labelTextHeight <= label.height(), qPrintable(QStringLiteral("text %1 high in a label %2 high")
                                                               .arg(labelTextHeight).arg(label.height())));
}

void tst_SystemBoxes::fileDialogFromItsSettings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("nameFilter");
    // The filter's description and pattern, split at the bar, become Qt's form "Effects.fxp
    // (*fxp*)"; the open row's name has no suffix.
    QTest::newRow("open") << int(FileDialog::Open) << "Open effects.fxp" << "Effects.fxp|*fxp*" << "effects"
                          << "Effects.fxp (*fxp*)";
    QTest::newRow("save") << int(FileDialog::Save) << "Save the effects.fxp" << "effects.fxp|*fxp*"
                          << "effects.fxp" << "effects.fxp (*fxp*)";
}

void tst_SystemBoxes::fileDialogFromItsSettings()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    QFETCH(QString, nameFilter);
    // Settings go in through setters; setBoxes supplies m_boxes, whose main window the dialog
    // position is checked against.
    FileDialog component;
    component.setKind(FileDialog::DialogKind(kind));
    component.setTitle(title);
    component.setFilter(filter);
    component.setFileName(fileName);
    component.setBoxes(&m_boxes);

    QFileDialog* seen = nullptr;
    QString seenTitle, seenDirectory, seenName;
    QStringList seenFilters;
    // Each flag starts opposite to its expected value, and the suffix starts at "unset", so a
    // lambda that never ran fails.
    bool native = true, confirmsOverwrite = true, anyFile = false, acceptSave = false;
    QString suffix = "unset";
    QPoint position, expected;
    whenModalShows([&](QWidget* widget) {
        seen = qobject_cast<QFileDialog*>(widget);
        QVERIFY(seen);
        seenTitle = seen->windowTitle();
        seenFilters = seen->nameFilters();
        seenDirectory = seen->directory().absolutePath();
        // fileNameEdit is the name field of Qt's own widget dialog, which exists because the
        // native dialog is switched off.
        seenName = seen->findChild<QLineEdit*>("fileNameEdit")->text();
        native = !seen->testOption(QFileDialog::DontUseNativeDialog);
        confirmsOverwrite = !seen->testOption(QFileDialog::DontConfirmOverwrite);
        anyFile = seen->fileMode() == QFileDialog::AnyFile;
        acceptSave = seen->acceptMode() == QFileDialog::AcceptSave;
        suffix = seen->defaultSuffix();
        position = seen->pos();
        expected = boxPosition(m_mainWindow.screen()->geometry(), seen->size(), 3);
        // Rejecting makes Execute return false.
        seen->reject();
    });
    QVERIFY(!component.Execute());
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenFilters, QStringList{nameFilter});
    // The file name holds no folder, so the dialog starts in the current directory.
    QCOMPARE(seenDirectory, QDir::currentPath());
    QCOMPARE(seenName, fileName);
    // The widget dialog is used, with no overwrite prompt, any file name accepted and no default
    // suffix added.
    QVERIFY(!native);
    QVERIFY(!confirmsOverwrite);
    QVERIFY(anyFile);
    QCOMPARE(acceptSave, kind == FileDialog::Save);
    QCOMPARE(suffix, QString());
    QCOMPARE(position, expected);
    // A rejected dialog leaves the component's file name as it was.
    QCOMPARE(component.fileName(), fileName);
}

void tst_SystemBoxes::fileDialogReturnsTheTypedPath()
{
    // The temporary folder and its contents are removed when the test ends.
    QTemporaryDir dir;
    FileDialog component;
    component.setKind(FileDialog::Open);
    // The folder of the starting file name becomes the dialog's directory, which the check on
    // startedIn confirms.
    component.setFileName(dir.filePath("old"));
    component.setBoxes(&m_boxes);
    QString startedIn;
    whenModalShows([&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        startedIn = dialog->directory().absolutePath();
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->clear();
        // A name that does not exist comes back as typed; the load reports it.
        QTest::keyClicks(edit, "notes");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(component.Execute());
    QCOMPARE(startedIn, dir.path());
    // The typed name is resolved against the folder the dialog started in.
    QCOMPARE(component.fileName(), dir.filePath("notes"));
}

void tst_SystemBoxes::fileDialogTakesAPathTypedThroughItsFolders_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("fileExists");
    // As each letter is typed the dialog selects the row the text names and lets go of the rows
    // named before. A folder it selected on the way, the shown one or the one typed into, must not
    // stay selected and be chosen in place of the typed file.
    QTest::newRow("open, one-letter folder") << int(FileDialog::Open) << "m" << true;
    // Two letters, so the typed folder is named over more than one key press.
    QTest::newRow("open, two-letter folder") << int(FileDialog::Open) << "mm" << true;
    QTest::newRow("open, one-letter folder, new name") << int(FileDialog::Open) << "m" << false;
    QTest::newRow("save, one-letter folder") << int(FileDialog::Save) << "m" << true;
    QTest::newRow("save, one-letter folder, new name") << int(FileDialog::Save) << "m" << false;
}

void tst_SystemBoxes::fileDialogTakesAPathTypedThroughItsFolders()
{
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QFETCH(bool, fileExists);
    // Each folder holds one entry, so the shown folder and the one typed into sit in the same row
    // of their parents' lists: the case where the selection lost track of the folder typed into.
    QTemporaryDir top;
    // The shown folder is d, and the one typed into is its only child, d/m or d/mm.
    const QString shown = top.filePath("d");
    QVERIFY(QDir().mkpath(shown + '/' + folder));
    const QString path = shown + '/' + folder + "/a.fxp";
    // Without the file, the path names a file that does not exist yet.
    if (fileExists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileDialog component;
    component.setKind(FileDialog::DialogKind(kind));
    component.setFileName(shown + "/effects.fxp");
    component.setBoxes(&m_boxes);
    QStringList chosenBeforeEnter;
    bool buttonEnabled = false;
    whenModalShows([&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->clear();
        // Keys are sent only once the name field really has focus.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Keys go where the window system sends them: to the completer's list while it is up.
        const auto press = [edit](auto key) {
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : edit, key);
        };
        // Every character of the full absolute path is typed as its own key press, so the
        // completer can pop up along the way.
        for (const QChar letter : path)
            press(letter.toLatin1());
        // Before Enter, the selection must be just the typed path, not a folder passed on the way.
        chosenBeforeEnter = dialog->selectedFiles();
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        // The accept button is Save or Open depending on the kind, and it must be enabled for
        // Enter to accept.
        buttonEnabled = buttons->button(kind == FileDialog::Save ? QDialogButtonBox::Save : QDialogButtonBox::Open)->isEnabled();
        press(Qt::Key_Return);
    });
    // The checks come after Execute, since the locals are filled inside its modal loop.
    const bool chosen = component.Execute();
    QCOMPARE(chosenBeforeEnter, QStringList{path});
    QVERIFY(buttonEnabled);
    QVERIFY(chosen);
    QCOMPARE(component.fileName(), path);
}

void tst_SystemBoxes::fileDialogTakesTheNameFieldWhateverTheListDidMeanwhile_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("save") << int(FileDialog::Save);
    QTest::newRow("open") << int(FileDialog::Open);
}

// A path typed into another folder than the shown one, through a file whose name it begins
// with. The directory model answers on its own time, and as it answers the dialog selects in
// its list the file the text named then: here that answer comes after the last key, as it does
// on a slow machine. Enter takes what the name field says, not the row selected meanwhile.
void tst_SystemBoxes::fileDialogTakesTheNameFieldWhateverTheListDidMeanwhile()
{
    QFETCH(int, kind);
    QTemporaryDir top;
    // The shown folder and the folder typed into are siblings under the temporary folder.
    const QString shown = top.filePath("start");
    const QString folder = top.filePath("dir");
    QVERIFY(QDir().mkpath(shown) && QDir().mkpath(folder));
    const QString existing = folder + "/t3.fxp";
    // For example dir/t3.fxp.out: while it is typed, the text passes through dir/t3.fxp, which
    // exists.
    const QString typed = existing + ".out";
    // Creates the file the typed text passes through, and the starting file in the shown folder.
    for (const QString& file : {existing, shown + "/effects.fxp"}) {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    FileDialog component;
    component.setKind(FileDialog::DialogKind(kind));
    component.setFileName(shown + "/effects.fxp");
    component.setBoxes(&m_boxes);
    QString fieldAtEnter;
    whenModalShows([&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* list = dialog->findChild<QListView*>("listView");
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(edit && list && model);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Ctrl+A selects the whole field, so the typing replaces the starting name.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        const auto press = [edit](auto key) {
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : edit, key);
        };
        for (const QChar letter : typed)
            press(letter.toLatin1());
        // The model's late answer: the row of the file the text named a few keys ago.
        QTRY_VERIFY(model->index(existing).isValid());
        // The row is selected by hand once the model knows it, standing for a selection that
        // arrives after the last key.
        list->selectionModel()->select(model->index(existing), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        fieldAtEnter = edit->text();
        press(Qt::Key_Return);
    });
    QVERIFY(component.Execute());
    // The field still holds exactly what was typed when Enter is pressed.
    QCOMPARE(fieldAtEnter, typed);
    QCOMPARE(component.fileName(), typed);
}

void tst_SystemBoxes::cancelledFileDialogChangesNothing()
{
    FileDialog component;
    component.setFileName(QStringLiteral("effects"));
    component.setBoxes(&m_boxes);
    // Escape cancels the dialog, so Execute returns false.
    whenModalShows([](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); });
    QVERIFY(!component.Execute());
    // The file name is still the one set before the dialog opened.
    QCOMPARE(component.fileName(), QStringLiteral("effects"));
}

void tst_SystemBoxes::fileDialogListsAFolderWithoutReadingItsFiles()
{
    QTemporaryDir dir;
    // A shell script by its first bytes, nothing known by its name; and a pipe, which a read
    // would wait on until something writes into it.
    {
        QFile script(dir.filePath("script.fxp"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The shebang line lets a content match find a shell script, while the name only says
        // .fxp.
        script.write("#!/bin/sh\necho effects\n");
    }
    // mkfifo, from sys/stat.h, returns 0 on success; the pipe is readable only by its owner.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe.fxp")).constData(), 0600), 0);
    const QMimeDatabase types;
    // The type's description by name alone, which reads nothing from the file.
    const QString byName = types.mimeTypeForFile("script.fxp", QMimeDatabase::MatchExtension).comment();
    // The type's description by content, which reads the file's first bytes.
    const QString byContent = types.mimeTypeForFile(dir.filePath("script.fxp"), QMimeDatabase::MatchContent).comment();
    // Only if the two differ does the type the model shows tell whether it read the file.
    QVERIFY2(byName != byContent, "the fixture must tell a read from a guess by name");

    FileDialog component;
    component.setFileName(dir.filePath("effects"));
    component.setBoxes(&m_boxes);
    QString scriptType;
    bool pipeListed = false;
    whenModalShows([&](QWidget* widget) {
        auto* model = widget->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // The model fills in types after it lists a file, so this polls until the type is not
        // empty.
        QTRY_VERIFY(!model->type(model->index(dir.filePath("script.fxp"))).isEmpty());
        scriptType = model->type(model->index(dir.filePath("script.fxp")));
        // The model lists the folder's entries as its gatherer finds them, not all at once.
        QTRY_VERIFY(model->index(dir.filePath("pipe.fxp")).isValid());
        pipeListed = true;
        static_cast<QFileDialog*>(widget)->reject();
    });
    QVERIFY(!component.Execute());
    // A type equal to the by-name one shows that the model guessed from the name and did not read
    // the file.
    QCOMPARE(scriptType, byName);
    QVERIFY(pipeListed);
}

// Generates main, which creates the application object and runs the private slots in the order
// they are declared.
QTEST_MAIN(tst_SystemBoxes)
#include "tst_systemboxes.moc"
