#pragma once

class QMenu;
class QWidget;
class TextPane;

// The context menu Qt's own text fields have: Undo, Redo | Cut, Copy, Paste, Delete |
// Select All, each with its shortcut shown and enabled only where it would act on the pane as
// it is when the menu is made. The caller shows it and deletes it.
QMenu* createTextPaneMenu(TextPane& pane, QWidget* parent);
