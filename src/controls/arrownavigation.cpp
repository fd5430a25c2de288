/*
 * Arrow keys on the watched buttons step the focus along the stored tab order, wrapping at either
 * end; other keys and Alt chords pass through to the widget.
 */
#include "controls/arrownavigation.h"

#include <QKeyEvent>

ArrowNavigation::ArrowNavigation(QList<QWidget*> tabOrder, QList<QWidget*> buttons, QObject* parent)
    : QObject(parent)
{
    // Held as QPointer, so a widget destroyed later reads as null instead of dangling.
    for (QWidget* widget : tabOrder)
        m_tabOrder << widget;
    for (QWidget* button : buttons)
        button->installEventFilter(this);
}

bool ArrowNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::AltModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    const qsizetype count = m_tabOrder.size();
    const qsizetype at = m_tabOrder.indexOf(static_cast<QWidget*>(watched));
    if (at < 0)
        return false;
    // Adding count keeps the index non-negative before the modulo: with 4 widgets, Left on the
    // first gives (0 - 1 + 4) % 4 = 3, the last.
    const QPointer<QWidget> next = m_tabOrder[(at + step + count) % count];
    if (next)
        next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}
