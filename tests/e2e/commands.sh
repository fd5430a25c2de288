#!/usr/bin/env bash
# "info" shows its two boxes one after the other, each dismissed by a different route;
# "Close Programm" then ends the program at once with 0. A quit request while a box is up
# closes both boxes and ends the program with 0; Alt+F4 with unsaved text ends it with 0 too.
source "$(dirname "$0")/lib.sh"
start_display wm
TITLE="Tevu zelm's Quillstone"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
xdotool type --delay 20 "unsaved text"

xdotool mousemove $((x + 600)) $((y + 176)) click 1
first=$(wait_window "$TITLE")
xdotool key Escape
wait_gone_id() { local n=0; while xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; do sleep 0.1; n=$((n+1)); [ $n -lt 50 ] || fail "box $1 stays"; done; }
wait_gone_id "$first"
second=$(wait_window "$TITLE")
[ "$second" != "$first" ] || fail "the second box is the first one"
echo "ok: the second box follows the first"
settle; xdotool key Return
wait_gone "$TITLE"
echo "ok: both boxes dismissed"

xdotool mousemove $((x + 604)) $((y + 436)) click 1
wait_exit "$PROGRAM_PID"
check "exit code after Close Programm" "$EXIT_CODE" 0

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
xdotool mousemove $((x + 600)) $((y + 176)) click 1
wait_window "$TITLE" >/dev/null
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code after a quit request with a box up" "$EXIT_CODE" 0

# Alt+F4 is the close box's key: no question either.
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
xdotool type --delay 20 "unsaved"
xdotool key alt+F4
wait_exit "$PROGRAM_PID"
check "exit code after Alt+F4" "$EXIT_CODE" 0
