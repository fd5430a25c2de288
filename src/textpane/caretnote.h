#pragma once

#include <QBasicTimer>
#include <QLabel>

// A short note by the caret, as a tool tip stands by the pointer: it tells the user something
// about what was just typed without a modal box and without taking the focus. It stands inside
// its host widget below the caret (above it at the bottom edge) and goes after a few seconds, or
// at once when the host hides it.
class CaretNote : public QLabel {
public:
    explicit CaretNote(QWidget* host);

    // Shows `text` by `caret`, a rectangle in the host's coordinates; a note already up is replaced.
    void showBy(const QRect& caret, const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_expiry;
};
