#pragma once

#include <QObject>
#include <QPointer>

#include "core/textbuffer.h"

class GoToLineDialog;
class TextPane;

// The text pane's keys for going to a line, and the dialog that asks for it. The dialog is
// made at its first use, transient for the pane's window.
class PaneSearch : public QObject {
    Q_OBJECT

public:
    explicit PaneSearch(TextPane& pane);

    void showGoToLine();
    // The caret at the start of `line`, no selection, the line in the middle of the pane.
    void goToLine(TextBuffer::Offset line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextPane& m_pane;
    QPointer<GoToLineDialog> m_goToLine;
};
