/*
 * Builds a tool-tip-coloured label that ignores the mouse and never takes the focus. showBy sizes
 * it to its host and places it under or over the caret rectangle. It hides itself when its expiry
 * timer fires.
 */
#include "caretnote.h"

#include <algorithm>

#include <QTimerEvent>

namespace {

// Long enough to read a sentence, short enough not to stand in the way.
constexpr int shownMs = 4000;

}

CaretNote::CaretNote(QWidget* host) : QLabel(host)
{
    setObjectName(QStringLiteral("caretNote"));
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(3);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CaretNote::showBy(const QRect& caret, const QString& text)
{
    setText(text);
    const QWidget* host = parentWidget();
    // The cap is at least 1, so a zero-width host still gives a valid maximum.
    setMaximumWidth(std::max(1, host->width()));
    // Wrapping is turned on only when the text in one line is wider than the host.
    setWordWrap(sizeHint().width() > host->width());
    resize(sizeHint());
    int y = caret.bottom() + 2;
    // When the note would run past the host's bottom edge, it moves to just above the caret.
    if (y + height() > host->height())
        y = caret.top() - 2 - height();
    // Keeps the note inside the host horizontally. A note wider than the host starts at 0.
    const int x = std::clamp(caret.left(), 0, std::max(0, host->width() - width()));
    move(x, std::max(0, y));
    raise();
    show();
    // Restarting the timer resets the four seconds, so a replaced note gets its full time.
    m_expiry.start(shownMs, this);
}

void CaretNote::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_expiry.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    m_expiry.stop();
    hide();
}
