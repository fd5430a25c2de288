#pragma once

#include <QMargins>

class QWidget;

// The frame the window manager has put around a top-level window, as far as it has told it.
// Qt reads the frame again only after the window's next configure event, and a window manager
// may frame a window without sending one; on X11 the _NET_FRAME_EXTENTS property then tells.
QMargins windowManagerFrame(const QWidget& window);
