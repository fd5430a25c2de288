#!/usr/bin/env bash
# Replace All that the memory cannot hold, under a real address-space limit (ulimit -v): 20 MB of
# a, each made 200 bytes (4 GB). The program tells it in its error box, stays up, and the text
# is as it was: the save writes it back byte for byte.
source "$(dirname "$0")/lib.sh"
start_display wm
TITLE="Tevu zelm's Quillstone"
{ head -n 20000 < <(yes "$(printf 'a%.0s' $(seq 1000))$(printf '\r')"); } > "$WORK/many.fxp"

# What the program holds at start and a text of 20 MB, and some room: 1.5 GiB of address space.
(cd "$WORK" && ulimit -v $((1536 * 1024)) && exec "$QUILLSTONE") >"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
open_and_wait_shown "$WORK/many.fxp"
xdotool mousemove $((x + 100)) $((y + 100)) click 1
settle

xdotool key ctrl+h
wait_window "Replace" >/dev/null
settle
xdotool type --delay 20 "a"
xdotool key Tab
xdotool type --delay 2 "$(printf 'b%.0s' $(seq 200))"
xdotool key alt+a
# First the progress box "Replacing ...", then in its place the error box, a window of its own
# with the same title: Enter dismisses it. On a fast machine the Replace All may fail before its
# progress box is due, and the first box to show is the error box itself.
box_id() { xdotool search --onlyvisible --name "$(title_pattern "$TITLE")" 2>/dev/null | head -n1 || true; }
n=0
until first=$(box_id) && [ -n "$first" ]; do
    sleep 0.05; n=$((n + 1)); [ $n -lt 600 ] || fail "no box after Replace All"
done
n=0
box=""
while [ $n -lt 150 ]; do
    current=$(box_id)
    if [ -n "$current" ] && [ "$current" != "$first" ]; then box=$current; break; fi
    sleep 0.1; n=$((n + 1))
done
if [ -z "$box" ]; then
    box=$(box_id)
    [ "$box" = "$first" ] || fail "no box told of the memory"
fi
settle 1
kill -0 "$PROGRAM_PID" || fail "the program ended"
xdotool key Return
wait_gone "$TITLE"
# The box gives the keys back to the window that was active, which may be the main one.
xdotool windowactivate --sync "$(wait_window "Replace")"
xdotool key Escape
wait_gone "Replace"
settle

save_button
answer_dialog "Save the effects.fxp" "$WORK/saved.fxp"
size=$(stat -c %s "$WORK/many.fxp")
n=0
until [ "$(stat -c %s "$WORK/saved.fxp" 2>/dev/null || echo 0)" -eq "$size" ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the save did not write the whole text"
done
cmp "$WORK/saved.fxp" "$WORK/many.fxp" || fail "Replace All changed the text it could not finish"
echo "ok: a Replace All beyond the address space left is refused, the text unchanged"
