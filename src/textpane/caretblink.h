#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

// The caret's blink: on and off at the platform's cursor flash time, and solid after a while
// without input, so that a focused idle window stops waking up (GTK does the same).
class CaretBlink : public QObject {
    Q_OBJECT

public:
    explicit CaretBlink(QObject* parent = nullptr);

    bool visible() const { return m_visible; }
    bool blinking() const { return m_timer.isActive(); }
    // Input or the focus arrived: the caret shows and blinks again.
    void restart();
    // The focus left: no caret and no timer.
    void stop();

    // Blinking ends this long after the last restart.
    static constexpr int blinkTimeoutMs = 10000;

signals:
    void changed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    QElapsedTimer m_sinceRestart;
    bool m_visible = false;
};
