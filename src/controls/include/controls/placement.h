#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window goes when it is first shown: centred in the desktop (the rectangle
// bounding all monitors, only its size counts), each coordinate at least 0.
QPoint mainWindowPosition(QSize desktop, QSize window);

// Where a modal box goes on the monitor that shows the main window: centred across its full
// area, with 1/verticalShare of the free height above it (2 is centred, 3 a third above).
QPoint boxPosition(QRect monitor, QSize box, int verticalShare);
