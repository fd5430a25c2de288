#include "platform/windowframe.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include "xatoms.h"

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The frame is looked for on many of the window's events, so the atom is asked of the server
// once (the program has one X connection for its whole life); a failed request is asked again.
xcb_atom_t frameExtentsAtom(xcb_connection_t* connection)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE)
        atom = internAtom(connection, "_NET_FRAME_EXTENTS");
    return atom;
}

QMargins frameExtentsProperty(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t atom = frameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return {};
    const ReplyPointer<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, window, atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 16)
        return {};
    // left, right, top, bottom
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

}

QMargins windowManagerFrame(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!known.isNull())
        return known;
    // The offscreen and Wayland platforms have no X connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window.internalWinId())
        return known;
    return frameExtentsProperty(x11->connection(), xcb_window_t(window.internalWinId()));
}
