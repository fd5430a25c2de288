#include "panesearch.h"

#include <QKeyEvent>

#include "gotolinedialog.h"
#include "textpane/textpane.h"

PaneSearch::PaneSearch(TextPane& pane) : QObject(&pane), m_pane(pane)
{
    // The keys are the pane's own, taken before its key handling sees them: not shortcuts,
    // which the main window does not have, and which a key sent to the pane would not reach.
    pane.installEventFilter(this);
    const auto lineCountChanged = [this] {
        if (m_goToLine)
            m_goToLine->setLineCount(m_pane.buffer().lineCount());
    };
    connect(&pane, &TextPane::textEdited, this, lineCountChanged);
    connect(&pane, &TextPane::textReplaced, this, lineCountChanged);
}

bool PaneSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_pane || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_G)) {
        showGoToLine();
        return true;
    }
    return false;
}

void PaneSearch::showGoToLine()
{
    if (!m_goToLine) {
        m_goToLine = new GoToLineDialog(m_pane.window());
        connect(m_goToLine, &GoToLineDialog::lineChosen, this, &PaneSearch::goToLine);
    }
    const TextBuffer& buffer = m_pane.buffer();
    m_goToLine->setLineCount(buffer.lineCount());
    m_goToLine->propose(buffer.lineOfOffset(m_pane.cursorPosition()) + 1);
    m_goToLine->show();
    m_goToLine->raise();
    m_goToLine->activateWindow();
}

void PaneSearch::goToLine(TextBuffer::Offset line)
{
    m_pane.showCentred(m_pane.buffer().offsetOfLine(line));
    m_pane.window()->activateWindow();
    m_pane.setFocus();
}
