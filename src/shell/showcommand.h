#pragma once

#include <optional>

class QWidget;

// How the launcher asks the first window to come up: Linux launchers pass no show command, so
// --maximized and --minimized stand for the two that count.
enum class StartState { Normal, Maximized, Minimized };

// 3 (show maximized) maximizes the main window, 7 (show minimized, not active) starts the
// application minimized; every other value, and none at all, is the normal state.
StartState startStateForShowCommand(std::optional<int> showCommand);

// Shows the main window for the first time in that state. Minimized, it is mapped iconic: only
// the taskbar entry shows until the user restores it, and it comes back in its normal state.
void showInStartState(QWidget& window, StartState state);
