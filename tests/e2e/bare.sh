#!/usr/bin/env bash
# Without a window manager the client area is 723 x 509, centred; the window takes the keyboard
# itself, so typing reaches the text pane without a click; closing by Alt+F4 is not there, so
# the quit request (SIGTERM) ends the program with 0.
source "$(dirname "$0")/lib.sh"
start_display
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
check "client size" "$w x $h" "723 x 509"
check "position" "$x $y" "$(((1280 - 723) / 2)) $(((1024 - 509) / 2))"
# The pointer stays off the window: X sends keys to the window under it while none has the focus.
xdotool mousemove 0 0
before=$(count_colour "$x" "$y" 470 60 255 0 0)
xdotool type --delay 20 "Quillstone types"
settle
after=$(count_colour "$x" "$y" 470 60 255 0 0)
[ "$after" -gt $((before + 100)) ] || fail "typing drew nothing in the text pane ($before, then $after red pixels)"
echo "ok: typing reaches the text pane without a click"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code after the quit request" "$EXIT_CODE" 0
