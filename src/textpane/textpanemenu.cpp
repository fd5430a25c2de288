/*
 * Builds the pane's context menu from a TextPaneMenuEntries snapshot. Each entry becomes a QAction
 * with an object name for its role, a label in Qt's text-field wording with the shortcut added, an
 * enabled state from the snapshot's flags, and the entry's callback. Paste's state is read from
 * the clipboard when the menu is built, so the menu does not follow later clipboard changes.
 */
#include "textpanemenu.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

#include "textclipboard.h"
#include "controls/shortcuttext.h"

namespace {

// Qt's own text fields' words, so that Qt's translations, where loaded, name them alike.
QString translated(const char* text) { return QCoreApplication::translate("QWidgetTextControl", text); }

// The menu is the connection's context, so the connection ends when the menu is deleted; the
// object name lets code or tests find an action by role.
void addAction(QMenu* menu, const QString& name, const QString& text, bool enabled, const std::function<void()>& act)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, act);
}

}

QMenu* createTextPaneMenu(const TextPaneMenuEntries& entries, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool selection = entries.hasSelection;
    const bool canPaste = clipboardHasText(QGuiApplication::clipboard()->mimeData());

    addAction(menu, QStringLiteral("edit-undo"), withShortcut(translated("&Undo"), QKeySequence::Undo),
              entries.canUndo, entries.undo);
    addAction(menu, QStringLiteral("edit-redo"), withShortcut(translated("&Redo"), QKeySequence::Redo),
              entries.canRedo, entries.redo);
    menu->addSeparator();
    // Cut, Copy and Delete act on the selection, so they are enabled only when one exists.
    addAction(menu, QStringLiteral("edit-cut"), withShortcut(translated("Cu&t"), QKeySequence::Cut), selection,
              entries.cut);
    addAction(menu, QStringLiteral("edit-copy"), withShortcut(translated("&Copy"), QKeySequence::Copy), selection,
              entries.copy);
    addAction(menu, QStringLiteral("edit-paste"), withShortcut(translated("&Paste"), QKeySequence::Paste), canPaste,
              entries.paste);
    addAction(menu, QStringLiteral("edit-delete"), translated("Delete"), selection, entries.deleteSelection);
    menu->addSeparator();
    // Qt's words for it have no accelerator letter; ours give it one, as the desktops' own menus do.
    addAction(menu, QStringLiteral("select-all"),
              withShortcut(QCoreApplication::translate("TextPaneMenu", "Select &All"), QKeySequence::SelectAll),
              entries.canSelectAll, entries.selectAll);
    return menu;
}
