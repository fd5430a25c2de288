#!/usr/bin/env bash
# Open and save through the real dialogs: a file with mixed line breaks opened by typing its
# path, saved under another name, compared byte for byte; a missing file shows the error box
# and the program goes on; Escape cancels and nothing changes.
source "$(dirname "$0")/lib.sh"
start_display wm
printf 'one\ntwo\r\nthree\rfour\n\rend \xff\xfe' > "$WORK/mixed.fxp"
printf 'one\r\ntwo\r\nthree\r\nfour\r\n\r\nend \xff\xfe' > "$WORK/expected"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

open_button
answer_dialog "Open effects.fxp" "$WORK/mixed.fxp"
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/copy.fxp"
settle
cmp "$WORK/copy.fxp" "$WORK/expected" || fail "saved bytes differ: $(od -c "$WORK/copy.fxp" | head -5)"
echo "ok: opened and saved byte for byte, line breaks CR LF"

open_button
answer_dialog "Open effects.fxp" "$WORK/missing.fxp"
box=$(wait_window "Tevu zelm's Quillstone")
echo "ok: the error box shows"
settle; xdotool key Return
wait_gone "Tevu zelm's Quillstone"

open_button
dialog=$(wait_window "Open effects.fxp")
settle
xdotool key Escape
wait_gone "Open effects.fxp"
if xdotool search --onlyvisible --name "^Tevu zelm" >/dev/null 2>&1; then fail "cancel showed a box"; fi
echo "ok: Escape cancels silently"

# The text is still the file's: saving again writes the same bytes.
save_button
answer_dialog "Save the effects.fxp" "$WORK/again.fxp"
settle
cmp "$WORK/again.fxp" "$WORK/expected" || fail "the failed open or the cancel changed the text"
echo "ok: the failed open and the cancel left the text alone"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
