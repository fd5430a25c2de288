#!/usr/bin/env bash
# The pane's dialogs driven by real keys in a 100 MB text: Go to Line puts the caret at the start
# of the line asked for, so a key typed there is saved there with every other byte as it was;
# the main window's close box, with a dialog open, asks nothing and ends the program with 0.
source "$(dirname "$0")/lib.sh"
start_display wm
LINE=$'effect 0123456789 with words enough to fill a row of the pane\r'
LINE_BYTES=$(( ${#LINE} + 1 ))
head -c 104857600 < <(yes "$LINE") > "$WORK/huge.fxp"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

open_button
answer_dialog "Open effects.fxp" "$WORK/huge.fxp"
n=0
until [ "$(count_colour "$x" "$y" 470 200 255 0 0)" -gt 1000 ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the pane does not show the file"
done
xdotool mousemove $((x + 100)) $((y + 100)) click 1
settle

# Go to Line: line 1,000,000 of 1,638,400, typed into the dialog; Enter closes it.
xdotool key ctrl+g
wait_window "Go to Line" >/dev/null
settle
xdotool type --delay 20 "1000000"
xdotool key Return
wait_gone "Go to Line"
settle
xdotool type "X"
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/saved.fxp"
n=0
until [ "$(stat -c %s "$WORK/saved.fxp" 2>/dev/null || echo 0)" -eq 104857601 ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the save did not write the whole text"
done
at=$(( 999999 * LINE_BYTES ))
{ head -c "$at" "$WORK/huge.fxp"; printf X; tail -c +$((at + 1)) "$WORK/huge.fxp"; } > "$WORK/expected.fxp"
cmp "$WORK/saved.fxp" "$WORK/expected.fxp" || fail "the key did not land at the start of line 1,000,000 alone"
echo "ok: Go to Line 1,000,000 in 100 MB, a key typed there, saved byte for byte"

# The close box with the dialog open: nothing asked, exit code 0.
xdotool mousemove $((x + 100)) $((y + 100)) click 1
xdotool key ctrl+g
wait_window "Go to Line" >/dev/null
wmctrl -i -c "$win"
wait_exit "$PROGRAM_PID"
check "exit code after the close box with Go to Line open" "$EXIT_CODE" 0
