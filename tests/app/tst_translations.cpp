/*
 * Checks that the program's own texts appear in German or French. `initTestCase` reads the
 * language from the locale, requires Qt's catalogue for it, and turns the program's catalogue into
 * two lists of patterns: every translation, and the source of each entry whose translation differs
 * from it. Each test opens a menu, dialog, note or progress box as the user does, collects its
 * visible texts with `textsOf` or `menuTexts`, closes it, and hands the texts to
 * `notInTheLanguage`. `main` builds the application and the single form shared by all tests; every
 * test resets the pane's text before it starts. Modal windows are read from a timer firing inside
 * their own loops, because the call that opens one returns only after it has closed.
 */
#include <atomic>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include "accesskeys.h"
#include "charactersetmenu.h"
#include "controls/hoverbutton.h"
#include "core/textcodec.h"
#include "controls/progressbox.h"
#include "shell/application.h"
#include "document/backgroundload.h"
#include "textpane/textpane.h"
#include "document/unheldcharacter.h"
#include "tform1.h"
#include "panetext.h"

// The program's words and Qt's in the user's language: run under LANGUAGE=de and under
// LANGUAGE=fr, which Qt's locale reads first, with Debian's catalogues of Qt installed. Every
// dialog, menu, note and box of ours is opened as the user opens it, and each text it shows is
// either Qt's, the form's own (the same in every language), or one of the translations in the
// language's catalogue; none reads as the English of a text that the catalogue translates.
class tst_Translations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textPaneMenuReadsTheLanguage();
    void findAndReplaceReadTheLanguage_data();
    void findAndReplaceReadTheLanguage();
    void searchErrorsReadTheLanguage_data();
    void searchErrorsReadTheLanguage();
    void goToLineReadsTheLanguage();
    void notesAndProgressReadTheLanguage();
    void fileDialogReadsTheLanguage();
    void theFormKeepsItsOwnTexts();

private:
    TForm1* form() const;
    TextPane* pane() const;
    // What of `shown` is neither Qt's (`qtTexts`) nor a translation of ours, or reads as English.
    QStringList notInTheLanguage(const QStringList& shown, const QStringList& qtTexts = {}) const;

    // The locale's two-letter code, checked to be "de" or "fr".
    QString m_language;
    // The catalogue's texts as patterns in which each %1 stands for any text.
    QList<QRegularExpression> m_translations;
    // Only sources whose translation differs from them are kept, so a text that reads the same in
    // both languages is never taken for English.
    QList<QRegularExpression> m_english;
};

namespace {

QRegularExpression patternOf(const QString& text)
{
    QString pattern = QRegularExpression::escape(text);
    pattern.replace(QRegularExpression(QStringLiteral(R"(\\%\d)")), QStringLiteral(".+"));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// Returns false when the list is empty.
bool matchesAny(const QList<QRegularExpression>& patterns, const QString& text)
{
    for (const QRegularExpression& pattern : patterns)
        if (pattern.match(text).hasMatch())
            return true;
    return false;
}

// Every text a window shows: its title, and the visible widgets' texts, tips and accessible names.
QStringList textsOf(const QWidget& window)
{
    // Starts with the title; any empty entries, such as widgets without a tip, are removed before
    // returning.
    QStringList found {window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Visibility is judged relative to the window, so widgets that are hidden inside it are
        // skipped even while the window itself is being shown.
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            found << button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            found << label->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            found << group->title();
        // Added for every visible widget, so a button contributes its text as well as its tip and
        // accessible names.
        found << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
    }
    found.removeAll(QString());
    return found;
}

QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    // The texts keep their "&" access markers, and any shortcut text that follows a tab.
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

template <class Window>
Window* shownWindow(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Returns the first visible top-level window of that type with that object name, or null,
        // which the caller's QVERIFY then reports.
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible() && found->objectName() == name)
            return found;
    }
    return nullptr;
}

// Qt's own words for the buttons it names itself.
QStringList qtButtonTexts()
{
    // Looked up in Qt's own context, so the standard button words that Qt translates pass without
    // being in our catalogue.
    return {QCoreApplication::translate("QPlatformTheme", "Cancel"),
            QCoreApplication::translate("QPlatformTheme", "OK")};
}

}

void tst_Translations::initTestCase()
{
    m_language = QLocale::languageToCode(QLocale().language());
    QVERIFY2(m_language == QLatin1String("de") || m_language == QLatin1String("fr"), qPrintable(m_language));
    const QString qtCatalogue =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_%1.qm").arg(m_language);
    // The failure message names the package that holds Qt's catalogues.
    QVERIFY2(QFileInfo::exists(qtCatalogue), qPrintable(qtCatalogue + " is missing: qt6-translations-l10n"));

    // The directory is a string-literal macro joined to the file name at compile time.
    QFile catalogue(QStringLiteral(QUILLSTONE_CATALOGUES "/quillstone_%1.ts").arg(m_language));
    QVERIFY(catalogue.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&catalogue);
    QString source;
    // The `source` of each message is remembered until its `translation` is read, so this relies
    // on the source element coming first in every message.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("source")) {
            source = reader.readElementText();
        } else if (reader.name() == QLatin1String("translation")) {
            const QString translation = reader.readElementText();
            m_translations << patternOf(translation);
            if (translation != source)
                m_english << patternOf(source);
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Guards against a wrong or truncated catalogue, which would leave almost nothing counted as
    // English.
    QVERIFY(m_english.size() > 20);

    // The form is the one `main` created before the tests were run.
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

TextPane* tst_Translations::pane() const { return form()->findChild<TextPane*>(QStringLiteral("Memo1")); }

QStringList tst_Translations::notInTheLanguage(const QStringList& shown, const QStringList& qtTexts) const
{
    QStringList wrong;
    for (const QString& text : shown) {
        // A text is wrong when it matches an English source, even if it also matches a
        // translation, or when it is neither in `qtTexts` nor a match for any translation.
        if (matchesAny(m_english, text) || (!qtTexts.contains(text) && !matchesAny(m_translations, text)))
            wrong << text;
    }
    return wrong;
}

void tst_Translations::textPaneMenuReadsTheLanguage()
{
    QStringList shown;
    // The zero timer fires inside the menu's own loop, while sendEvent below is still waiting: it
    // copies the entries and closes the menu, after which sendEvent returns. Using the pane as the
    // timer's context keeps the lambda from running once the pane is gone.
    QTimer::singleShot(0, pane(), [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menuTexts(*menu);
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), pane()->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane()->viewport(), &event);

    QStringList entries;
    for (const QString& text : shown)
        entries << text.section(u'\t', 0, 0);
    const QStringList expected = m_language == QLatin1String("de")
        ? QStringList {"&Rückgängig", "Wieder&herstellen", "&Ausschneiden", "&Kopieren", "Einf&ügen", "Löschen",
                       "Alles aus&wählen", "Z&eichensatz", "K&onvertieren in", "&Suchen …", "Erse&tzen …",
                       "Gehe &zu Zeile …", "&Drucken …", "Druck&vorschau"}
        : QStringList {"&Annuler", "&Rétablir", "Co&uper", "Cop&ier", "Co&ller", "Supprimer", "&Tout sélectionner",
                       "&Jeu de caractères", "&Convertir en", "Rec&hercher…", "Rem&placer…", "Aller à la li&gne…",
                       "Impri&mer…", "Aperçu a&vant impression"};
    QCOMPARE(entries, expected);
    QVERIFY2(sharedAccessKeys(entries).isEmpty(), qPrintable(sharedAccessKeys(entries).join(" | ")));
    // The keys beside our entries are named as Qt names them in the language.
    const QString control = QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText);
    QCOMPARE(shown.mid(7).join(u'|').count(control), 4);
    // Only the entries from the seventh on are checked against our catalogue; the first six are
    // checked only by the exact list above.
    QVERIFY2(notInTheLanguage(entries.mid(6)).isEmpty(), qPrintable(entries.join(" | ")));
}

void tst_Translations::findAndReplaceReadTheLanguage_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Find") << int(Qt::Key_F);
    QTest::newRow("Replace") << int(Qt::Key_H);
}

// The dialog as it opens, and its status through a count, a match shown, a wrap, a miss and,
// for Replace, a Replace All.
void tst_Translations::findAndReplaceReadTheLanguage()
{
    QFETCH(int, key);
    // "one" occurs three times, so among the four Find Next clicks below the last one has to wrap
    // back to the start.
    pane()->setText(QStringLiteral("one two one two one"));
    pane()->setSelection(0, 0);
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key(key), Qt::ControlModifier);
    auto* dialog = shownWindow<QDialog>(QStringLiteral("findDialog"));
    QVERIFY(dialog);
    auto* field = dialog->findChild<QComboBox*>(QStringLiteral("findWhat"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("status"));
    auto* findNext = dialog->findChild<QAbstractButton*>(QStringLiteral("findNext"));
    QVERIFY(field && status && findNext);

    QStringList shown = textsOf(*dialog);
    field->setEditText(QStringLiteral("one"));
    // The status is filled in after the edit, so the check is retried until it shows text.
    QTRY_VERIFY(!status->text().isEmpty());
    shown << textsOf(*dialog);
    for (int i = 0; i < 4; ++i) {
        findNext->click();
        QTRY_VERIFY(!status->text().isEmpty());
        shown << textsOf(*dialog);
    }
    // "three" is not in the text, so this gives the status for a miss.
    field->setEditText(QStringLiteral("three"));
    QTRY_VERIFY(!status->text().isEmpty());
    shown << textsOf(*dialog);
    if (key == Qt::Key_H) {
        field->setEditText(QStringLiteral("two"));
        dialog->findChild<QComboBox*>(QStringLiteral("replaceWith"))->setEditText(QStringLiteral("2"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("replaceAll"))->click();
        // Replace All changes both occurrences of "two".
        QCOMPARE(paneText(*pane()), QStringLiteral("one 2 one 2 one"));
        shown << textsOf(*dialog);
    }
    // Closed before any check, so a failing check does not leave the dialog open for the next
    // test.
    dialog->reject();
    // The same title and labels are collected at every step, so only one copy of each is kept.
    shown.removeDuplicates();
    QVERIFY2(notInTheLanguage(shown).isEmpty(), qPrintable(notInTheLanguage(shown).join(" | ")));
    // Guards against the checks passing on a dialog from which almost nothing was read.
    QVERIFY(shown.size() > 10);
}

void tst_Translations::searchErrorsReadTheLanguage_data()
{
    QTest::addColumn<QString>("option");  // the check box that is ticked
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // What the status says, or where it ends in "...", how it begins, the rest the catalogue's.
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("french");
    const QString text = QStringLiteral("one two");
    QTest::newRow("a group left open") << "regularExpression" << "(a" << text
                                       << "Die schließende Klammer fehlt (bei Zeichen 1)"
                                       << "Il manque la parenthèse fermante (au caractère 1)";
    QTest::newRow("a quantifier too big") << "regularExpression" << "a{99999}" << text
                                          << "Zahl im Quantor {} ist zu groß (bei Zeichen 8)"
                                          << "Nombre trop grand dans le quantificateur {} (au caractère 8)";
    // A reason that the catalogue does not translate keeps the matcher's English words, while "at
    // character" is still given in the language.
    QTest::newRow("a rare reason in the matcher's English") << "regularExpression" << "(*FOO)" << text
                                                             << "(*VERB) not recognized or malformed (bei Zeichen 6)"
                                                             << "(*VERB) not recognized or malformed (au caractère 6)";
    QTest::newRow("an escape of ours") << "escapeSequences" << "ab\\x4" << text
                                       << "\\x braucht zwei Hexadezimalziffern (bei Zeichen 3)"
                                       << "\\x exige deux chiffres hexadécimaux (au caractère 3)";
    // Nested repetition over forty "a" with no "b" makes the matcher give up. Only the beginning
    // of the status is fixed, and the rest has to match the catalogue.
    QTest::newRow("the matcher's limit, found by the count") << "regularExpression" << "(a+)+b"
                                                              << QString(40, u'a')
        << "Der reguläre Ausdruck ist für diesen Text zu aufwendig (..."
        << "L’expression régulière est trop complexe pour ce texte (...";
}

// A pattern that cannot be searched for is told in the language, with where it stops; a
// reason the catalogue does not name keeps the matcher's words and its place in the language.
void tst_Translations::searchErrorsReadTheLanguage()
{
    QFETCH(QString, option);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, german);
    QFETCH(QString, french);
    pane()->setText(text);
    pane()->setSelection(0, 0);
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key_F, Qt::ControlModifier);
    auto* dialog = shownWindow<QDialog>(QStringLiteral("findDialog"));
    QVERIFY(dialog);
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("status"));
    for (const char* name : {"regularExpression", "escapeSequences"})
        dialog->findChild<QAbstractButton*>(QLatin1String(name))->setChecked(option == QLatin1String(name));
    dialog->findChild<QComboBox*>(QStringLiteral("findWhat"))->setEditText(pattern);
    QTRY_VERIFY(!status->text().isEmpty());
    const QString told = status->text();
    for (const char* name : {"regularExpression", "escapeSequences"})
        dialog->findChild<QAbstractButton*>(QLatin1String(name))->setChecked(false);
    dialog->reject();
    const QString expected = m_language == QLatin1String("de") ? german : french;
    // A trailing "..." marks a beginning only: the three dots are dropped, the status must start
    // with what remains, and the whole status must still pass the catalogue check.
    if (expected.endsWith(QLatin1String("..."))) {
        QVERIFY2(told.startsWith(expected.chopped(3)), qPrintable(told));
        QVERIFY2(notInTheLanguage({told}).isEmpty(), qPrintable(told));
    } else {
        QCOMPARE(told, expected);
    }
}

void tst_Translations::goToLineReadsTheLanguage()
{
    pane()->setText(QStringLiteral("one\r\ntwo\r\nthree"));
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key_G, Qt::ControlModifier);
    auto* dialog = shownWindow<QDialog>(QStringLiteral("goToLineDialog"));
    QVERIFY(dialog);
    const QStringList shown = textsOf(*dialog);
    dialog->reject();
    QVERIFY2(notInTheLanguage(shown, qtButtonTexts()).isEmpty(), qPrintable(shown.join(" | ")));
    QVERIFY(shown.size() >= 4);
}

// The note by the caret after a miss with the dialog closed and for a character the text
// cannot hold, and the progress box of a long load.
void tst_Translations::notesAndProgressReadTheLanguage()
{
    QStringList shown;
    pane()->setText(QStringLiteral("one"));
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key_F, Qt::ControlModifier);
    auto* dialog = shownWindow<QDialog>(QStringLiteral("findDialog"));
    QVERIFY(dialog);
    dialog->findChild<QComboBox*>(QStringLiteral("findWhat"))->setEditText(QStringLiteral("three"));
    // The search text stays after the dialog closes, so F3 searches for "three" again and the miss
    // is told in a note beside the caret.
    dialog->reject();
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key_F3);
    auto* note = pane()->findChild<QLabel*>(QStringLiteral("caretNote"));
    QVERIFY(note);
    QTRY_VERIFY(note->isVisible());
    shown << note->text();
    // Notes for a character that ISO-8859-1 cannot hold and for a control character, built
    // directly and not shown.
    shown << unheldCharacterNote(U'\u20ac', "ISO-8859-1") << unheldCharacterNote(U'\u0007', "ISO-8859-1");
    shown << refusedConversionNote(2, U'\u0416', TextCodec("WINDOWS-1252"));

    // Shared between the loader thread and the timer on the main thread, so it has to be atomic.
    std::atomic<bool> seen = false;
    QTimer reader;
    // Every 20 ms, looks for the progress box as the active modal window, reads its texts and
    // marks it as seen.
    connect(&reader, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<ProgressBox*>(QApplication::activeModalWidget())) {
            shown << textsOf(*box);
            seen = true;
        }
    });
    reader.start(20);
    readInBackground(
        [&seen](const std::atomic<bool>&, const auto&) {
            // The load waits until the box has been read; an empty load would otherwise finish
            // before any box appeared.
            while (!seen)
                QThread::msleep(5);
            return TextBuffer::fromBytes("");
        },
        form());
    QVERIFY(seen);
    // Qt's button words and the form's icon text are allowed, since neither comes from our
    // catalogue.
    const QStringList allowed = qtButtonTexts() << form()->windowIconText();
    QVERIFY2(notInTheLanguage(shown, allowed).isEmpty(), qPrintable(notInTheLanguage(shown, allowed).join(" | ")));
}

// The real open dialog, behind "open effects.fxp": Qt's words in the language, the form's own
// title as it stands. Its buttons and labels are read and it is cancelled from within its loop.
void tst_Translations::fileDialogReadsTheLanguage()
{
    QStringList shown;
    QString title;
    QTimer reader;
    connect(&reader, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = textsOf(*dialog);
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    // Every 50 ms, looks for the file dialog as the active modal window, reads it and rejects it;
    // the click below returns only after that.
    reader.start(50);
    QTest::mouseClick(form()->findChild<TVrDemoButton*>(QStringLiteral("VrDemoButton1")), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Open effects.fxp"));
    const QStringList expected = m_language == QLatin1String("de")
        ? QStringList {"&Öffnen", "Abbrechen", "Suchen in:", "Datei&name:", "Dateien des Typs:"}
        : QStringList {"&Ouvrir", "Annuler", "Voir dans :", "&Nom de fichier :", "Fichiers de type :"};
    for (const QString& text : expected)
        QVERIFY2(shown.contains(text), qPrintable(shown.join(" | ")));
    // Qt's English "Cancel" must not be among the texts shown.
    QVERIFY2(!shown.contains(QStringLiteral("Cancel")), qPrintable(shown.join(" | ")));
}

void tst_Translations::theFormKeepsItsOwnTexts()
{
    QStringList captions;
    for (const char* name : {"VrDemoButton1", "VrDemoButton3", "VrDemoButton4"})
        captions << form()->findChild<TVrDemoButton*>(QLatin1String(name))->property("Caption").toString();
    QCOMPARE(captions, QStringList({"open effects.fxp", "Close Programm", "Save as ..."}));
    QCOMPARE(form()->findChild<QAbstractButton*>(QStringLiteral("Button1"))->text(), QStringLiteral("info"));
}

// The shell is the application object, which loads the catalogues as the program does.
int main(int argc, char* argv[])
{
    // The application gets only the program name, so the test runner's own options reach qExec and
    // not the application.
    int shellArgc = 1;
    char* shellArgv[] = {argv[0], nullptr};
    Application application(shellArgc, shellArgv);
    application.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    // Ends with 1, before any test runs, if the form cannot be created.
    if (!application.createForm<TForm1>())
        return 1;
    tst_Translations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
