#include "showcommand.h"

#include <QWidget>

StartState startStateForShowCommand(std::optional<int> showCommand)
{
    if (showCommand == 3)
        return StartState::Maximized;
    if (showCommand == 7)
        return StartState::Minimized;
    return StartState::Normal;
}

void showInStartState(QWidget& window, StartState state)
{
    switch (state) {
    case StartState::Maximized:
        window.showMaximized();
        return;
    case StartState::Minimized:
        // Asked before the window is first mapped, so that X11 maps it iconic (the initial
        // state in WM_HINTS) and it never flashes up on the screen.
        window.showMinimized();
        return;
    case StartState::Normal:
        break;
    }
    window.show();
}
