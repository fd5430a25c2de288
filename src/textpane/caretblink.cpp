/*
 * Toggles the caret's visibility on a timer and emits changed on each flip. After blinkTimeoutMs
 * without a restart it leaves the caret solid and stops the timer.
 */
#include "caretblink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

CaretBlink::CaretBlink(QObject* parent) : QObject(parent) {}

void CaretBlink::restart()
{
    // Remembered so that a restart while the caret already shows emits nothing.
    const bool wasVisible = m_visible;
    m_visible = true;
    m_sinceRestart.start();
    // A flash time below 2 ms means the caret does not blink at all.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime >= 2)
        m_timer.start(flashTime / 2, this);
    else
        m_timer.stop();
    if (!wasVisible)
        emit changed();
}

void CaretBlink::stop()
{
    m_timer.stop();
    if (m_visible) {
        m_visible = false;
        emit changed();
    }
}

void CaretBlink::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Past the timeout the timer stops. A caret caught in its off phase is shown once more, so it
    // always ends solid.
    if (m_sinceRestart.elapsed() >= blinkTimeoutMs) {
        m_timer.stop();
        if (m_visible)
            return;
        m_visible = true;
    } else {
        m_visible = !m_visible;
    }
    emit changed();
}
