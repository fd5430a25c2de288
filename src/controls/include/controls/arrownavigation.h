#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The window's arrow keys: on a button, Left and Up move the focus to the previous control
// in tab order and Right and Down to the next, wrapping, tab stop or not. This is the only
// way a hover button gets the focus.
class ArrowNavigation : public QObject {
public:
    ArrowNavigation(QList<QWidget*> tabOrder, QList<QWidget*> buttons, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_tabOrder;
};
