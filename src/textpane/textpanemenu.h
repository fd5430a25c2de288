#pragma once

#include <functional>

class QMenu;
class QWidget;

// What the pane's menu offers, as the pane is when the menu is made, and what each entry does.
struct TextPaneMenuEntries {
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    bool canSelectAll = false;
    std::function<void()> undo, redo, cut, copy, paste, deleteSelection, selectAll;
};

// The context menu Qt's own text fields have: Undo, Redo | Cut, Copy, Paste, Delete |
// Select All, each with its shortcut shown and enabled only where it would act. Paste is
// enabled when the clipboard holds text. The caller shows it and deletes it.
QMenu* createTextPaneMenu(const TextPaneMenuEntries& entries, QWidget* parent);
