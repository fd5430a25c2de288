#pragma once

#include <optional>

// How the launcher asks the first window to come up. Linux launchers pass none.
enum class StartState { Normal, Maximized, Minimized };

// 3 (show maximized) maximizes the main window, 7 (show minimized, not active) starts the
// application minimized; every other value, and none at all, is the normal state.
StartState startStateForShowCommand(std::optional<int> showCommand);
