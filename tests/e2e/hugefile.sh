#!/usr/bin/env bash
# A 100 MB file opened through the real dialog: the pane shows it and answers, so a key typed
# at its start is saved there with every other byte as it was.
source "$(dirname "$0")/lib.sh"
start_display wm
head -c 104857600 < <(yes $'effect 0123456789 with words enough to fill a row of the pane\r') > "$WORK/huge.fxp"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

open_and_wait_shown "$WORK/huge.fxp"
echo "ok: the pane shows the file"

xdotool mousemove $((x + 100)) $((y + 100)) click 1
xdotool key ctrl+Home
xdotool type "X"
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/saved.fxp"
n=0
until [ "$(stat -c %s "$WORK/saved.fxp" 2>/dev/null || echo 0)" -eq 104857601 ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the save did not write the whole text"
done
check "first byte" "$(head -c 1 "$WORK/saved.fxp")" "X"
tail -c +2 "$WORK/saved.fxp" | cmp - "$WORK/huge.fxp" || fail "the other bytes changed"
echo "ok: typing at the start of 100 MB is saved there"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
