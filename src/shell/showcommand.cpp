#include "showcommand.h"

StartState startStateForShowCommand(std::optional<int> showCommand)
{
    if (showCommand == 3)
        return StartState::Maximized;
    if (showCommand == 7)
        return StartState::Minimized;
    return StartState::Normal;
}
