/*
 * Tests TextPane's standard context menu: its entries and their order, which entries are enabled
 * for a given text, selection, history and clipboard, what each does when triggered, and the two
 * character set submenus. Helpers build each situation: prepare loads text and can record one
 * undoable edit, fillClipboard puts a chosen kind of data on the system clipboard, and
 * enabledActions reads a menu back as the object names of its enabled entries. Tests find entries
 * and submenus by object name, trigger them directly, then check the pane's bytes, selection,
 * codec and undo history.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include "caretnote.h"
#include "textclipboard.h"
#include "textpane/textpane.h"
#include "textpanemenu.h"
#include "panetext.h"

namespace {

// What the clipboard holds before the menu is made.
enum class Clipboard { Empty, OtherText, OurBytes, Image };

void fillClipboard(Clipboard contents)
{
    // A new QMimeData on each call, handed to the clipboard, which takes ownership; Empty still
    // sets one, just with no formats.
    auto* data = new QMimeData;
    switch (contents) {
    case Clipboard::Empty:
        break;
    case Clipboard::OtherText:
        data->setText(QStringLiteral("XY"));
        break;
    case Clipboard::OurBytes:
        // Bytes in the pane's own clipboard format, including 0xFF; clipboardBytes expects them
        // back unchanged after paste.
        data->setData(textPaneBytesMimeType, QByteArray("X\xffY"));
        break;
    case Clipboard::Image:
        // Only an image format, so the image row expects paste to stay disabled.
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
        break;
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

// What has been done to the text before the selection is set.
enum class History { None, Edited, Undone };

void prepare(TextPane& pane, const QString& text, History history)
{
    pane.setText(text);
    if (history == History::None)
        return;
    // The caret goes to the end so the edit appends "!" as one undo step; Undone then undoes it,
    // leaving one redo step.
    pane.setSelection(pane.buffer().size(), pane.buffer().size());
    pane.insertBytes("!");
    if (history == History::Undone)
        pane.undo();
}

QStringList enabledActions(const QMenu& menu)
{
    QStringList names;
    // Separators are skipped and only enabled entries kept, in menu order, so comparisons check
    // order as well.
    for (const QAction* action : menu.actions()) {
        if (action->isEnabled() && !action->isSeparator())
            names << action->objectName();
    }
    return names;
}

QByteArray clipboardBytes()
{
    // Reads the clipboard as a paste would, with UTF-8 as the codec; when nothing can be pasted,
    // the marker "(nothing)" is returned.
    const std::optional<ClipboardPaste> paste =
        pasteFromClipboard(*QGuiApplication::clipboard()->mimeData(), TextCodec("UTF-8"));
    return paste ? QByteArray::fromStdString(paste->bytes) : QByteArray("(nothing)");
}

QByteArray paneBytes(const TextPane& pane) { return QByteArray::fromStdString(pane.buffer().text()); }

}

// Lets the two enums serve as data table columns.
Q_DECLARE_METATYPE(Clipboard)
Q_DECLARE_METATYPE(History)

// The pane's context menu: the entries of Qt's text fields, each enabled only where it can act,
// and each doing what it says.
class tst_TextPaneMenu : public QObject {
    Q_OBJECT

private slots:
    void entriesInQtsOrderWithTheirShortcuts();
    void enabledOnlyWhereTheyCanAct_data();
    void enabledOnlyWhereTheyCanAct();
    void eachEntryDoesWhatItSays_data();
    void eachEntryDoesWhatItSays();
    void aRightClickInThePaneOpensIt();
    void characterSetsAreGroupedByScript();
    void choosingASetReadsTheSameBytes();
    void convertToWritesEveryCharacterAsOneStep();
    void convertToRefusesACharacterTheSetLacks();
};

void tst_TextPaneMenu::entriesInQtsOrderWithTheirShortcuts()
{
    TextPane pane;
    // The caller owns the returned menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    // Redo's shortcut differs between platforms, so its text is built from the standard key rather
    // than written out.
    const auto shortcut = [](QKeySequence::StandardKey key) {
        return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    // Shortcut text appears in entries only while this style hint is on, so the expected list
    // depends on it.
    QVERIFY(QGuiApplication::styleHints()->showShortcutsInContextMenus());
    QCOMPARE(texts, QStringList({"&Undo\tCtrl+Z", "&Redo" + shortcut(QKeySequence::Redo), "|",
                                 "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "Delete", "|",
                                 "Select &All\tCtrl+A", "|", "Character &Set", "Con&vert To"}));
}

void tst_TextPaneMenu::enabledOnlyWhereTheyCanAct_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<History>("history");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<Clipboard>("clipboard");
    QTest::addColumn<QStringList>("enabled");

    // Empty text leaves nothing to select, cut, copy or delete, and the empty clipboard leaves
    // nothing to paste.
    QTest::newRow("empty pane, empty clipboard")
        << "" << History::None << 0 << 0 << Clipboard::Empty << QStringList();
    QTest::newRow("text, no selection")
        << "abc" << History::None << 1 << 1 << Clipboard::Empty << QStringList({"select-all"});
    QTest::newRow("text on the clipboard")
        << "abc" << History::None << 1 << 1 << Clipboard::OtherText << QStringList({"edit-paste", "select-all"});
    // The pane's own byte format enables paste even in an empty pane.
    QTest::newRow("our bytes on the clipboard")
        << "" << History::None << 0 << 0 << Clipboard::OurBytes << QStringList({"edit-paste"});
    QTest::newRow("only an image on the clipboard")
        << "abc" << History::None << 0 << 0 << Clipboard::Image << QStringList({"select-all"});
    QTest::newRow("part selected")
        << "abc" << History::None << 2 << 1 << Clipboard::Empty
        << QStringList({"edit-cut", "edit-copy", "edit-delete", "select-all"});
    // With everything selected, select all has nothing left to do and is disabled.
    QTest::newRow("all selected")
        << "abc" << History::None << 3 << 0 << Clipboard::Empty
        << QStringList({"edit-cut", "edit-copy", "edit-delete"});
    QTest::newRow("after an edit")
        << "abc" << History::Edited << 0 << 0 << Clipboard::Empty << QStringList({"edit-undo", "select-all"});
    QTest::newRow("after its undo")
        << "abc" << History::Undone << 0 << 0 << Clipboard::Empty << QStringList({"edit-redo", "select-all"});
}

void tst_TextPaneMenu::enabledOnlyWhereTheyCanAct()
{
    QFETCH(QString, text);
    QFETCH(History, history);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(Clipboard, clipboard);
    QFETCH(QStringList, enabled);

    TextPane pane;
    prepare(pane, text, history);
    pane.setSelection(anchor, position);
    fillClipboard(clipboard);
    std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    // The two character set submenus are enabled in every row, so they are appended here rather
    // than in each row.
    QCOMPARE(enabledActions(*menu), enabled + QStringList({"character-set", "convert-to"}));
}

void tst_TextPaneMenu::eachEntryDoesWhatItSays_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<History>("history");
    QTest::addColumn<QByteArray>("textAfter");
    QTest::addColumn<int>("anchorAfter");
    QTest::addColumn<int>("positionAfter");
    QTest::addColumn<QByteArray>("clipboardAfter");

    // Each row starts from "abcdef" with "bc" selected and "X\xffY" on the clipboard.
    QTest::newRow("undo") << "edit-undo" << History::Edited << QByteArray("abcdef") << 6 << 6 << QByteArray("X\xffY");
    // Undo and redo rows set no selection, so the caret stays where prepare left it at the end;
    // redo puts "!" back with the caret after it, at 7.
    QTest::newRow("redo") << "edit-redo" << History::Undone << QByteArray("abcdef!") << 7 << 7 << QByteArray("X\xffY");
    QTest::newRow("cut") << "edit-cut" << History::None << QByteArray("adef") << 1 << 1 << QByteArray("bc");
    // Copy changes neither text nor selection, only the clipboard.
    QTest::newRow("copy") << "edit-copy" << History::None << QByteArray("abcdef") << 1 << 3 << QByteArray("bc");
    // Paste replaces bc with X, 0xFF and Y, leaving the caret after them at byte 4.
    QTest::newRow("paste") << "edit-paste" << History::None << QByteArray("aX\xffYdef") << 4 << 4 << QByteArray("X\xffY");
    QTest::newRow("delete") << "edit-delete" << History::None << QByteArray("adef") << 1 << 1 << QByteArray("X\xffY");
    QTest::newRow("select all") << "select-all" << History::None << QByteArray("abcdef") << 0 << 6 << QByteArray("X\xffY");
}

void tst_TextPaneMenu::eachEntryDoesWhatItSays()
{
    QFETCH(QString, action);
    QFETCH(History, history);
    QFETCH(QByteArray, textAfter);
    QFETCH(int, anchorAfter);
    QFETCH(int, positionAfter);
    QFETCH(QByteArray, clipboardAfter);

    TextPane pane;
    prepare(pane, QStringLiteral("abcdef"), history);
    if (history == History::None)
        pane.setSelection(1, 3);
    fillClipboard(Clipboard::OurBytes);
    std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    // Entries are found by object name, the same names enabledActions reports.
    QAction* entry = menu->findChild<QAction*>(action);
    QVERIFY(entry);
    // Checked before triggering, since triggering a disabled action does nothing and would hide
    // why a row failed.
    QVERIFY(entry->isEnabled());
    entry->trigger();
    QCOMPARE(paneBytes(pane), textAfter);
    QCOMPARE(int(pane.anchorPosition()), anchorAfter);
    QCOMPARE(int(pane.cursorPosition()), positionAfter);
    QCOMPARE(clipboardBytes(), clipboardAfter);
}

// The menu a right click opens: the pane's entries, then each group a room above added, in the
// order added, behind a separator of its own.
void tst_TextPaneMenu::aRightClickInThePaneOpensIt()
{
    TextPane pane;
    pane.addMenuGroup(
        [](QMenu& menu) { menu.addAction(QStringLiteral("Extra"))->setObjectName(QStringLiteral("extra")); });
    pane.setText(QStringLiteral("abc"));
    fillClipboard(Clipboard::Empty);
    pane.resize(300, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    // The menu runs its own loop; it is looked at and closed from within.
    QStringList shown;
    QStringList tail;
    // sendEvent below blocks while the menu runs its loop, so this zero-delay timer fires inside
    // that loop, reads the open popup and closes it, letting sendEvent return.
    QTimer::singleShot(0, &pane, [&shown, &tail] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = enabledActions(*menu);
            // The last two entries show the added group sits behind its own separator.
            for (const QAction* action : menu->actions().mid(menu->actions().size() - 2))
                tail << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), pane.viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane.viewport(), &event);
    // With text, no selection and an empty clipboard, only select all, the two set submenus and
    // the added entry are enabled.
    QCOMPARE(shown, QStringList({"select-all", "character-set", "convert-to", "extra"}));
    QCOMPARE(tail, QStringList({"|", "extra"}));
}

// The sets' submenus, one a script in the table's order; in "Character Set" the text's set alone
// is checked, in "Convert To" it alone cannot be chosen.
void tst_TextPaneMenu::characterSetsAreGroupedByScript()
{
    // For a pane in WINDOWS-1251, both submenus are read, and entries that are checked or disabled
    // are collected together, so exactly that one set may be marked in each.
    TextPane pane{TextCodec("WINDOWS-1251")};
    std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    for (const char* const name : {"character-set", "convert-to"}) {
        auto* sets = menu->findChild<QMenu*>(name);
        QVERIFY(sets);
        QStringList scripts;
        QStringList marked;
        for (const QAction* script : sets->actions()) {
            scripts << script->text();
            // Each script entry opens a submenu whose entries are the sets.
            for (const QAction* set : script->menu()->actions()) {
                if (set->isChecked() || !set->isEnabled())
                    marked << script->text() + "/" + set->text();
            }
        }
        QCOMPARE(scripts, QStringList({"Western", "Central European", "Cyrillic", "Greek", "Turkish", "Hebrew",
                                       "Arabic", "Baltic", "Vietnamese", "Thai", "DOS", "Unicode"}));
        QCOMPARE(marked, QStringList({"Cyrillic/Windows-1251"}));
    }
}

// Builds a fresh menu, finds the submenu, then the set by its charset object name, and triggers
// it; the menu is deleted on return.
void triggerSet(TextPane& pane, const char* menuName, const char* setName)
{
    std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    auto* sets = menu->findChild<QMenu*>(menuName);
    QVERIFY(sets);
    QAction* set = sets->findChild<QAction*>(setName);
    QVERIFY(set);
    set->trigger();
}

// The bytes read again in another set: no byte changes, no undo step, the history kept.
void tst_TextPaneMenu::choosingASetReadsTheSameBytes()
{
    TextPane pane{TextCodec("WINDOWS-1252")};
    // Read in Windows-1252, these three bytes are Æóê.
    pane.replaceText(TextBuffer::fromBytes("\xc6\xf3\xea"));
    pane.setSelection(3, 3);
    // Appending "!" makes the single undo step the test later checks for.
    pane.insertBytes("!");
    pane.setSelection(1, 2);
    QCOMPARE(paneText(pane), u"Æóê!"_qs);
    triggerSet(pane, "character-set", "WINDOWS-1251");
    QCOMPARE(QByteArray::fromStdString(pane.codec().charsetName()), QByteArray("WINDOWS-1251"));
    QCOMPARE(paneBytes(pane), QByteArray("\xc6\xf3\xea!"));
    QCOMPARE(paneText(pane), u"Жук!"_qs);
    QCOMPARE(pane.selection(), (TextSelection{1, 2}));
    // One undo removes the "!", and nothing is left to undo after it, so the set change added no
    // step.
    pane.undo();
    QCOMPARE(paneBytes(pane), QByteArray("\xc6\xf3\xea"));
    QVERIFY(!pane.buffer().canUndo());
}

// Every character written in the other set as one undo step; a byte that is no character stays
// that byte. Undo gives back the bytes and the set they were read in, redo the converted ones.
void tst_TextPaneMenu::convertToWritesEveryCharacterAsOneStep()
{
    TextPane pane{TextCodec("WINDOWS-1252")};
    // 0x81 is no character in Windows-1252.
    const QByteArray before("Gr\xfc\xdf" "e\r\n\x80\x81");
    pane.replaceText(TextBuffer::fromBytes(before.toStdString()));
    // Bytes 4 to 5 are the e.
    pane.setSelection(4, 5);
    triggerSet(pane, "convert-to", "UTF-8");
    // ü and ß grow to two bytes each and € to three, while 0x81 is copied unchanged.
    const QByteArray after("Gr\xc3\xbc\xc3\x9f" "e\r\n\xe2\x82\xac\x81");
    QCOMPARE(paneBytes(pane), after);
    QCOMPARE(QByteArray::fromStdString(pane.codec().charsetName()), QByteArray("UTF-8"));
    // The leftover byte 0x81 reads back as the single unit U+DC81.
    QCOMPARE(paneText(pane), u"Grüße\r\n€"_qs + QChar(0xDC81));
    // The selection is on the same character, the "e".
    QCOMPARE(pane.selection(), (TextSelection{6, 7}));

    // Undo restores the bytes, the codec and the selection as one step.
    pane.undo();
    QCOMPARE(paneBytes(pane), before);
    QCOMPARE(QByteArray::fromStdString(pane.codec().charsetName()), QByteArray("WINDOWS-1252"));
    QCOMPARE(pane.selection(), (TextSelection{4, 5}));
    QVERIFY(!pane.buffer().canUndo());
    pane.redo();
    QCOMPARE(paneBytes(pane), after);
    QCOMPARE(QByteArray::fromStdString(pane.codec().charsetName()), QByteArray("UTF-8"));
}

void tst_TextPaneMenu::convertToRefusesACharacterTheSetLacks()
{
    TextPane pane{TextCodec("WINDOWS-1251")};
    const QByteArray text("ok\r\nok \xc6");
    pane.replaceText(TextBuffer::fromBytes(text.toStdString()));
    // The conversion is refused as a whole: bytes, codec and history stay as they were.
    triggerSet(pane, "convert-to", "WINDOWS-1252");
    QCOMPARE(paneBytes(pane), text);
    QCOMPARE(QByteArray::fromStdString(pane.codec().charsetName()), QByteArray("WINDOWS-1251"));
    QVERIFY(!pane.buffer().canUndo());
    // The refusal is reported in a CaretNote child of the pane, naming the line, the character and
    // the target set.
    auto* note = pane.findChild<CaretNote*>();
    QVERIFY(note);
    QCOMPARE(note->text(), u"Line 2: The character “Ж” (U+0416) is not in the character set Western (Windows-1252). "
                           u"Nothing was converted."_qs);
}

QTEST_MAIN(tst_TextPaneMenu)
#include "tst_textpanemenu.moc"
