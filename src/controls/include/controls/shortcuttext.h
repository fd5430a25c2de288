#pragma once

#include <QKeySequence>
#include <QString>

// A menu entry's text with its keys shown beside it, as the desktop shows them in context menus
// (and not at all where it shows none). The keys are not given to the entry's action: the pane
// takes them itself, and a live shortcut on a menu's action would compete with it.
QString withShortcut(const QString& text, const QKeySequence& keys);
