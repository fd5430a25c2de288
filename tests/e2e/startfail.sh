#!/usr/bin/env bash
# A failure while the main window is built: the "Application Error" box, no main window, and
# exit code 1 once the box is dismissed.
source "$(dirname "$0")/lib.sh"
start_display wm
start_program "$QUILLSTONE_STARTFAIL"
box=$(wait_window "Application Error")
if xdotool search --onlyvisible --name "^Effects.fxp" >/dev/null 2>&1; then fail "a main window was shown"; fi
xdotool windowactivate --sync "$box" key Return
wait_exit "$PROGRAM_PID"
check "exit code after a start-up failure" "$EXIT_CODE" 1
