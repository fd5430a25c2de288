#include "textpanemenu.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>

#include "textclipboard.h"
#include "textpane/textpane.h"

namespace {

// Qt's own text fields' words, so that Qt's translations, where loaded, name them alike.
QString translated(const char* text) { return QCoreApplication::translate("QWidgetTextControl", text); }

// The shortcut is shown beside the text, not given to the action: the pane takes the keys
// itself, and a live shortcut on a menu's action would compete with it.
QString withShortcut(const QString& text, QKeySequence::StandardKey key)
{
    const QKeySequence sequence(key);
    if (sequence.isEmpty() || !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    return text + u'\t' + sequence.toString(QKeySequence::NativeText);
}

template <typename Slot>
void addAction(QMenu* menu, const QString& name, const QString& text, bool enabled, TextPane& pane, Slot slot)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &pane, slot);
}

bool allSelected(const TextPane& pane)
{
    return pane.selection().span() == ByteSpan{0, pane.buffer().size()};
}

}

QMenu* createTextPaneMenu(TextPane& pane, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const TextBuffer& buffer = pane.buffer();
    const bool selection = pane.hasSelection();
    const bool canPaste = clipboardHasText(QGuiApplication::clipboard()->mimeData());

    addAction(menu, QStringLiteral("edit-undo"), withShortcut(translated("&Undo"), QKeySequence::Undo),
              buffer.canUndo(), pane, &TextPane::undo);
    addAction(menu, QStringLiteral("edit-redo"), withShortcut(translated("&Redo"), QKeySequence::Redo),
              buffer.canRedo(), pane, &TextPane::redo);
    menu->addSeparator();
    addAction(menu, QStringLiteral("edit-cut"), withShortcut(translated("Cu&t"), QKeySequence::Cut),
              selection, pane, &TextPane::cut);
    addAction(menu, QStringLiteral("edit-copy"), withShortcut(translated("&Copy"), QKeySequence::Copy),
              selection, pane, &TextPane::copy);
    addAction(menu, QStringLiteral("edit-paste"), withShortcut(translated("&Paste"), QKeySequence::Paste),
              canPaste, pane, &TextPane::paste);
    addAction(menu, QStringLiteral("edit-delete"), translated("Delete"), selection, pane, &TextPane::deleteSelection);
    menu->addSeparator();
    addAction(menu, QStringLiteral("select-all"), withShortcut(translated("Select All"), QKeySequence::SelectAll),
              !buffer.empty() && !allSelected(pane), pane, &TextPane::selectAll);
    return menu;
}
