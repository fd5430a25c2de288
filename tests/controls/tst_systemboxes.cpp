#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/filedialog.h"
#include "controls/placement.h"
#include "controls/systemboxes.h"

Q_DECLARE_METATYPE(std::function<void(QWidget*)>)

using Dismissal = std::function<void(QWidget*)>;

// The real boxes: the info box's and the error box's settings and every way to dismiss them,
// and the file dialog built from a dialog component's settings.
class tst_SystemBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void infoBox_data();
    void infoBox();
    void infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed_data();
    void infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed();
    void aLongTitleDoesNotWidenTheInfoBox();
    void errorBox();
    void fileDialogFromItsSettings_data();
    void fileDialogFromItsSettings();
    void fileDialogReturnsTheTypedPath();
    void fileDialogTakesAPathTypedThroughItsFolders_data();
    void fileDialogTakesAPathTypedThroughItsFolders();
    void cancelledFileDialogChangesNothing();
    void fileDialogListsAFolderWithoutReadingItsFiles();

private:
    // Runs `inspect` on the modal box as soon as it is up and active. A box that a failed check
    // left up is closed, so that the test fails instead of waiting for ever.
    static void whenModalShows(std::function<void(QWidget*)> inspect)
    {
        QTimer::singleShot(0, [inspect] {
            QWidget* box = nullptr;
            QTRY_VERIFY((box = QApplication::activeModalWidget()) && box->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(box));
            inspect(box);
            if (QApplication::activeModalWidget() == box && box->isVisible()) {
                box->close();
                QFAIL("the box stayed up");
            }
        });
    }

    QWidget m_mainWindow;
    SystemBoxes m_boxes;
};

void tst_SystemBoxes::initTestCase()
{
    m_boxes.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    m_mainWindow.resize(300, 200);
    m_mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_mainWindow));
    m_boxes.setMainWindow(&m_mainWindow);
}

void tst_SystemBoxes::infoBox_data()
{
    QTest::addColumn<Dismissal>("dismiss");
    QTest::newRow("click OK") << Dismissal([](QWidget* box) {
        QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::newRow("space on OK") << Dismissal([](QWidget* box) {
        QTest::keyClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::Key_Space);
    });
    QTest::newRow("enter") << Dismissal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QTest::newRow("escape") << Dismissal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QTest::newRow("close box") << Dismissal([](QWidget* box) { box->close(); });
}

void tst_SystemBoxes::infoBox()
{
    QFETCH(Dismissal, dismiss);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool okIsDefault = false, okIsEscape = false, okHasFocus = false, plain = false;
    QPoint position, expected;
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
        okHasFocus = ok && QTest::qWaitFor([ok] { return ok->hasFocus(); }, 2000);
        position = box->pos();
        expected = boxPosition(m_mainWindow.screen()->geometry(), box->size(), 2);
        QCOMPARE(box->buttons().size(), 1);
        dismiss(box);
    });
    m_boxes.showMessage(QStringLiteral("Programmed by zelm tevu , tinkerbox"));
    QCOMPARE(title, QStringLiteral("Tevu zelm's Quillstone"));
    QCOMPARE(text, QStringLiteral("Programmed by zelm tevu , tinkerbox"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(plain);
    QVERIFY(okIsDefault);
    QVERIFY(okIsEscape);
    QVERIFY(okHasFocus);
    QCOMPARE(position, expected);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_SystemBoxes::infoCommandShowsTheSecondBoxHoweverTheFirstWasDismissed_data()
{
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
    whenModalShows([&](QWidget* second) {
        seen << static_cast<QMessageBox*>(second)->text();
        QTest::keyClick(second, Qt::Key_Return);
    });
    m_boxes.showMessage(QStringLiteral("Arbeitszeit : 5-6 Tage"));
    QCOMPARE(seen, (QStringList{"Programmed by zelm tevu , tinkerbox", "Arbeitszeit : 5-6 Tage"}));
}

void tst_SystemBoxes::aLongTitleDoesNotWidenTheInfoBox()
{
    const auto shownSize = [this](const QString& title) {
        SystemBoxes boxes;
        boxes.setTitle(title);
        boxes.setMainWindow(&m_mainWindow);
        QSize size;
        QString shownTitle;
        whenModalShows([&](QWidget* box) {
            QTest::qWait(50);
            size = box->size();
            shownTitle = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        });
        boxes.showMessage(QStringLiteral("Arbeitszeit : 5-6 Tage"));
        return std::pair(size, shownTitle);
    };
    const QString longTitle = QStringLiteral("Tevu zelm's Quillstone ") + QString(120, u'W');
    const auto [shortSize, shortTitle] = shownSize(QStringLiteral("T"));
    const auto [longSize, shownLongTitle] = shownSize(longTitle);
    QCOMPARE(shownLongTitle, longTitle);
    QCOMPARE(longSize, shortSize);
}

void tst_SystemBoxes::errorBox()
{
    QString title, text;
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
        mainWindowBlocked = QApplication::activeModalWidget() == box && box->isModal();
        QTest::keyClick(box, Qt::Key_Return);
    });
    m_boxes.showError(QStringLiteral("Cannot open file /tmp/effects."));
    QCOMPARE(title, QStringLiteral("Tevu zelm's Quillstone"));
    QCOMPARE(text, QStringLiteral("Cannot open file /tmp/effects."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QVERIFY(mainWindowBlocked);
}

void tst_SystemBoxes::fileDialogFromItsSettings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("nameFilter");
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
    FileDialog component;
    component.setKind(FileDialog::DialogKind(kind));
    component.setTitle(title);
    component.setFilter(filter);
    component.setFileName(fileName);
    component.setBoxes(&m_boxes);

    QFileDialog* seen = nullptr;
    QString seenTitle, seenDirectory, seenName;
    QStringList seenFilters;
    bool native = true, confirmsOverwrite = true, anyFile = false, acceptSave = false;
    QString suffix = "unset";
    QPoint position, expected;
    whenModalShows([&](QWidget* widget) {
        seen = qobject_cast<QFileDialog*>(widget);
        QVERIFY(seen);
        seenTitle = seen->windowTitle();
        seenFilters = seen->nameFilters();
        seenDirectory = seen->directory().absolutePath();
        seenName = seen->findChild<QLineEdit*>("fileNameEdit")->text();
        native = !seen->testOption(QFileDialog::DontUseNativeDialog);
        confirmsOverwrite = !seen->testOption(QFileDialog::DontConfirmOverwrite);
        anyFile = seen->fileMode() == QFileDialog::AnyFile;
        acceptSave = seen->acceptMode() == QFileDialog::AcceptSave;
        suffix = seen->defaultSuffix();
        position = seen->pos();
        expected = boxPosition(m_mainWindow.screen()->geometry(), seen->size(), 3);
        seen->reject();
    });
    QVERIFY(!component.Execute());
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenFilters, QStringList{nameFilter});
    QCOMPARE(seenDirectory, QDir::currentPath());
    QCOMPARE(seenName, fileName);
    QVERIFY(!native);
    QVERIFY(!confirmsOverwrite);
    QVERIFY(anyFile);
    QCOMPARE(acceptSave, kind == FileDialog::Save);
    QCOMPARE(suffix, QString());
    QCOMPARE(position, expected);
    QCOMPARE(component.fileName(), fileName);
}

void tst_SystemBoxes::fileDialogReturnsTheTypedPath()
{
    QTemporaryDir dir;
    FileDialog component;
    component.setKind(FileDialog::Open);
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
    const QString shown = top.filePath("d");
    QVERIFY(QDir().mkpath(shown + '/' + folder));
    const QString path = shown + '/' + folder + "/a.fxp";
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
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Keys go where the window system sends them: to the completer's list while it is up.
        const auto press = [edit](auto key) {
            QWidget* popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : edit, key);
        };
        for (const QChar letter : path)
            press(letter.toLatin1());
        chosenBeforeEnter = dialog->selectedFiles();
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        buttonEnabled = buttons->button(kind == FileDialog::Save ? QDialogButtonBox::Save : QDialogButtonBox::Open)->isEnabled();
        press(Qt::Key_Return);
    });
    const bool chosen = component.Execute();
    QCOMPARE(chosenBeforeEnter, QStringList{path});
    QVERIFY(buttonEnabled);
    QVERIFY(chosen);
    QCOMPARE(component.fileName(), path);
}

void tst_SystemBoxes::cancelledFileDialogChangesNothing()
{
    FileDialog component;
    component.setFileName(QStringLiteral("effects"));
    component.setBoxes(&m_boxes);
    whenModalShows([](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); });
    QVERIFY(!component.Execute());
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
        script.write("#!/bin/sh\necho effects\n");
    }
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe.fxp")).constData(), 0600), 0);
    const QMimeDatabase types;
    const QString byName = types.mimeTypeForFile("script.fxp", QMimeDatabase::MatchExtension).comment();
    const QString byContent = types.mimeTypeForFile(dir.filePath("script.fxp"), QMimeDatabase::MatchContent).comment();
    QVERIFY2(byName != byContent, "the fixture must tell a read from a guess by name");

    FileDialog component;
    component.setFileName(dir.filePath("effects"));
    component.setBoxes(&m_boxes);
    QString scriptType;
    bool pipeListed = false;
    whenModalShows([&](QWidget* widget) {
        auto* model = widget->findChild<QFileSystemModel*>();
        QVERIFY(model);
        QTRY_VERIFY(!model->type(model->index(dir.filePath("script.fxp"))).isEmpty());
        scriptType = model->type(model->index(dir.filePath("script.fxp")));
        pipeListed = model->index(dir.filePath("pipe.fxp")).isValid();
        static_cast<QFileDialog*>(widget)->reject();
    });
    QVERIFY(!component.Execute());
    QCOMPARE(scriptType, byName);
    QVERIFY(pipeListed);
}

QTEST_MAIN(tst_SystemBoxes)
#include "tst_systemboxes.moc"
