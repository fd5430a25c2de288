/*
 * The constructor resolves the top-level window's X id and the WM_PROTOCOLS and WM_DELETE_WINDOW
 * atoms, then installs itself as a native filter. The filter catches the matching client message
 * and calls onClose. Without an X connection nothing is installed, and m_window stays 0.
 */
#include "platform/windowmanagerclose.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include "xatoms.h"

WindowManagerClose::WindowManagerClose(const QWidget* window, std::function<void()> onClose)
    : m_onClose(std::move(onClose))
{
    // The offscreen platform answers for X11 too, without a connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window)
        return;
    // window() makes a child widget stand for its top-level.
    m_window = std::uint32_t(window->window()->winId());
    m_protocols = internAtom(x11->connection(), "WM_PROTOCOLS");
    m_deleteWindow = internAtom(x11->connection(), "WM_DELETE_WINDOW");
    qApp->installNativeEventFilter(this);
}

WindowManagerClose::~WindowManagerClose()
{
    qApp->removeNativeEventFilter(this);
}

bool WindowManagerClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask clears the high bit that marks events sent by another client, as the window
    // manager's request is.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->window != m_window || request->type != m_protocols || request->format != 32 ||
        request->data.data32[0] != m_deleteWindow)
        return false;
    m_onClose();
    // Returning true keeps Qt from handling the request as well.
    return true;
}
