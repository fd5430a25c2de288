#!/usr/bin/env bash
# The pane's dialogs driven by real keys in a 100 MB text: Go to Line puts the caret at the start
# of the line asked for, Find selects the one match near the end, so that keys typed there land
# there; Replace All changes 1.6 million matches; the saved file holds every other byte as it
# was. The main window's close box, with a dialog open, asks nothing and ends the program with 0.
source "$(dirname "$0")/lib.sh"
start_display wm
LINE=$'effect 0123456789 with words enough to fill a row of the pane\r'
LINE_BYTES=$(( ${#LINE} + 1 ))
TITLE="Tevu zelm's Quillstone"
{ head -n 1600000 < <(yes "$LINE"); printf 'a needle\r\n'; } > "$WORK/huge.fxp"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

open_and_wait_shown "$WORK/huge.fxp"
xdotool mousemove $((x + 100)) $((y + 100)) click 1
settle

# Go to Line: line 1,000,000 of 1,600,002, typed into the dialog; Enter closes it.
xdotool key ctrl+g
wait_window "Go to Line" >/dev/null
settle
xdotool type --delay 20 "1000000"
xdotool key Return
wait_gone "Go to Line"
settle
xdotool type "X"
settle

# Find: the one "needle", 100 MB further on; Escape leaves it selected, and a key replaces it.
xdotool key ctrl+f
wait_window "Find" >/dev/null
settle
xdotool type --delay 20 "needle"
xdotool key Return
settle 0.5
wait_gone "$TITLE"
xdotool key Escape
wait_gone "Find"
settle
xdotool type "Y"
settle

# Replace All: "words" in every line, one change for the whole text.
xdotool key ctrl+h
wait_window "Replace" >/dev/null
settle
xdotool type --delay 20 "words"
xdotool key Tab
xdotool type --delay 20 "WORDS!"
xdotool key alt+a
settle 0.5
wait_gone "$TITLE"
xdotool key Escape
wait_gone "Replace"
settle

at=$(( 999999 * LINE_BYTES ))
{ head -c "$at" "$WORK/huge.fxp"; printf X; tail -c +$((at + 1)) "$WORK/huge.fxp"; } |
    sed 's/^a needle\r$/a Y\r/; s/words/WORDS!/g' > "$WORK/expected.fxp"
size=$(stat -c %s "$WORK/expected.fxp")
save_button
answer_dialog "Save the effects.fxp" "$WORK/saved.fxp"
n=0
until [ "$(stat -c %s "$WORK/saved.fxp" 2>/dev/null || echo 0)" -eq "$size" ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the save did not write the whole text"
done
cmp "$WORK/saved.fxp" "$WORK/expected.fxp" || fail "the saved text is not the one edited"
echo "ok: Go to Line 1,000,000, Find and Replace All in 100 MB, saved byte for byte"

# The close box with the dialog open: nothing asked, exit code 0.
xdotool mousemove $((x + 100)) $((y + 100)) click 1
xdotool key ctrl+g
wait_window "Go to Line" >/dev/null
wmctrl -i -c "$win"
wait_exit "$PROGRAM_PID"
check "exit code after the close box with Go to Line open" "$EXIT_CODE" 0
