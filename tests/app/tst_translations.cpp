#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "controls/hoverbutton.h"
#include "shell/application.h"
#include "textpane/textpane.h"
#include "tform1.h"

// Qt's own words in the user's language: run under LANGUAGE=de, which Qt's locale reads first,
// with Debian's German catalogue of Qt installed. The program's own texts are its own.
class tst_Translations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textPaneMenuReadsGerman();
    void fileDialogReadsGerman();

private:
    TForm1* form() const;
};

namespace {

QStringList actionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

QStringList texts(const QWidget& dialog)
{
    QStringList found;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            found << button->text();
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            found << label->text();
    }
    return found;
}

}

void tst_Translations::initTestCase()
{
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    QVERIFY2(QFileInfo::exists(catalogue), qPrintable(catalogue + " is missing: qt6-translations-l10n"));
    QCOMPARE(QLocale().language(), QLocale::German);
    QVERIFY(form());
    form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form()));
}

TForm1* tst_Translations::form() const
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<TForm1*>(window))
            return found;
    }
    return nullptr;
}

void tst_Translations::textPaneMenuReadsGerman()
{
    auto* pane = form()->findChild<TextPane*>(QStringLiteral("Memo1"));
    QVERIFY(pane);
    QStringList shown;
    QTimer::singleShot(0, pane, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = actionTexts(*menu);
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), pane->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane->viewport(), &event);
    QCOMPARE(shown, QStringList({"&Rückgängig", "Wieder&herstellen", "&Ausschneiden", "&Kopieren", "Einf&ügen",
                                 "Löschen", "Alles auswählen"}));
}

// The real open dialog, behind "open effects.fxp": its buttons and labels are read and it is
// cancelled from within its loop.
void tst_Translations::fileDialogReadsGerman()
{
    QStringList shown;
    QTimer reader;
    connect(&reader, &QTimer::timeout, this, [&shown] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = texts(*dialog);
            dialog->reject();
        }
    });
    reader.start(50);
    QTest::mouseClick(form()->findChild<TVrDemoButton*>(QStringLiteral("VrDemoButton1")), Qt::LeftButton);
    for (const char* german : {"&Öffnen", "Abbrechen", "Suchen in:", "Datei&name:", "Dateien des Typs:"})
        QVERIFY2(shown.contains(QString::fromUtf8(german)), qPrintable(shown.join(" | ")));
    QVERIFY2(!shown.contains(QStringLiteral("Cancel")), qPrintable(shown.join(" | ")));
}

// The shell is the application object, which loads Qt's catalogue as the program does.
int main(int argc, char* argv[])
{
    int shellArgc = 1;
    char* shellArgv[] = {argv[0], nullptr};
    Application application(shellArgc, shellArgv);
    application.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    if (!application.createForm<TForm1>())
        return 1;
    tst_Translations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
