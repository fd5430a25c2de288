#!/usr/bin/env bash
# Without a window manager the client area is 723 x 509, centred; closing by Alt+F4 is not
# there, so the quit request (SIGTERM) ends the program with 0.
source "$(dirname "$0")/lib.sh"
start_display
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
check "client size" "$w x $h" "723 x 509"
check "position" "$x $y" "$(((1280 - 723) / 2)) $(((1024 - 509) / 2))"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code after the quit request" "$EXIT_CODE" 0
