#!/usr/bin/env bash
# With no window manager to give the window the focus, keys typed before anything is clicked
# reach the text pane and show in it.
source "$(dirname "$0")/lib.sh"
start_display
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
before=$(count_colour "$x" "$y" 470 40 255 0 0)
xdotool type --delay 20 "typed on a bare server"
settle
after=$(count_colour "$x" "$y" 470 40 255 0 0)
[ "$after" -gt $((before + 30)) ] || fail "typing drew nothing in the text pane ($before red pixels before, $after after)"
echo "ok: typing reaches the pane without a window manager"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
