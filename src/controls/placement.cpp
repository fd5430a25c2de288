/*
 * Integer placement arithmetic, in which division truncates toward zero.
 */
#include "controls/placement.h"

#include <algorithm>

QPoint mainWindowPosition(QSize desktop, QSize window)
{
    return {std::max(0, (desktop.width() - window.width()) / 2),
            std::max(0, (desktop.height() - window.height()) / 2)};
}

QPoint boxPosition(QRect monitor, QSize box, int verticalShare)
{
    // Example: a 1080-high monitor, a 300-high box and share 3 put the box 260 below the monitor's
    // top.
    return {monitor.left() + (monitor.width() - box.width()) / 2,
            monitor.top() + (monitor.height() - box.height()) / verticalShare};
}
