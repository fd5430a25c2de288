#pragma once

#include <functional>

#include <QAbstractNativeEventFilter>

class QWidget;

// While it lives, the window manager's request to close `window` (its close box, Alt+F4, the
// taskbar's Close) calls `onClose` even while a modal box blocks the window: Qt drops such a
// request for a blocked window, so it would never reach the window at all. X11 only; elsewhere
// it does nothing: Qt's Wayland plugin closes the window itself, which a modal box does not stop.
class WindowManagerClose : public QAbstractNativeEventFilter {
public:
    WindowManagerClose(const QWidget* window, std::function<void()> onClose);
    ~WindowManagerClose() override;
    WindowManagerClose(const WindowManagerClose&) = delete;
    WindowManagerClose& operator=(const WindowManagerClose&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t m_window = 0;
    std::uint32_t m_protocols = 0;
    std::uint32_t m_deleteWindow = 0;
    std::function<void()> m_onClose;
};
