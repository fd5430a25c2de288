#!/usr/bin/env bash
# A file whose read takes seconds: the progress box shows with the application title and can be
# moved while it works; Escape on it keeps the old text; a quit request (SIGTERM) or the main
# window's close box during the load ends the program with 0 within a second.
source "$(dirname "$0")/lib.sh"
start_display wm
TITLE="Tevu zelm's Quillstone"
MAIN="Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)"
# Some 2 GiB of short lines: a read of a second or more on any machine.
head -c 2G < <(yes 'a line of the effects file, long enough to matter') > "$WORK/large.fxp"

# start_load: the program started, "old text" typed, the large file chosen; BOX once it shows.
start_load() {
    start_program
    WIN=$(wait_window "$MAIN")
    settle 1
    read -r x y w h < <(window_geometry "$WIN")
    xdotool type --delay 10 "old text"
    open_button
    answer_dialog "Open effects.fxp" "$WORK/large.fxp"
    BOX=$(wait_window "$TITLE")
}

start_load
xdotool windowmove "$BOX" 40 50
moved() { local bx by; read -r bx by _ < <(window_geometry "$BOX"); [ "$bx" -lt 200 ] && [ "$by" -lt 200 ]; }
n=0
until moved; do sleep 0.05; n=$((n + 1)); [ $n -lt 40 ] || fail "the box did not move"; done
echo "ok: the box moves while the file loads"
xdotool key Escape
wait_gone "$TITLE"
kill -0 "$PROGRAM_PID" || fail "the program ended on Escape"
# The window is live again, the caret in the pane where it was.
xdotool type --delay 10 " kept"
read -r x y w h < <(window_geometry "$WIN")
save_button
answer_dialog "Save the effects.fxp" "$WORK/kept.fxp"
settle
check "the text after Escape on the box" "$(cat "$WORK/kept.fxp")" "old text kept"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"

start_load
asked=$(now_ms)
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
took=$(( $(now_ms) - asked ))
check "exit code after a quit request during the load" "$EXIT_CODE" 0
[ "$took" -le 1000 ] || fail "the program took $took ms to end after the quit request"
echo "ok: ended $took ms after the quit request"

start_load
asked=$(now_ms)
wmctrl -i -c "$WIN"
wait_exit "$PROGRAM_PID"
took=$(( $(now_ms) - asked ))
check "exit code after the main window's close box during the load" "$EXIT_CODE" 0
[ "$took" -le 1000 ] || fail "the program took $took ms to end after the close box"
echo "ok: ended $took ms after the close box"
