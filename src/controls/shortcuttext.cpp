/*
 * Adds the keys' native text after a tab only when there are keys and the style shows shortcuts in
 * context menus.
 */
#include "controls/shortcuttext.h"

#include <QGuiApplication>
#include <QStyleHints>

QString withShortcut(const QString& text, const QKeySequence& keys)
{
    if (keys.isEmpty() || !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    return text + u'\t' + keys.toString(QKeySequence::NativeText);
}
