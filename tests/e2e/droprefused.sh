#!/usr/bin/env bash
# A selection dragged without Ctrl, a move, from one instance into a second one whose character
# set cannot hold it: the second refuses it with its note, and the first keeps its text, as the
# saves of both show.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
unset LANGUAGE LANG LC_MESSAGES
start_display wm
printf 'omega \xce\xa9 here' > "$WORK/source.fxp"
printf 'plain text' > "$WORK/target.fxp"

# window_of PID: the id of that process's visible main window, 10 s at most.
window_of() {
    local id="" n=0
    until id=$(xdotool search --all --onlyvisible --pid "$1" --name "$(title_pattern "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")" 2>/dev/null | head -n1) && [ -n "$id" ]; do
        sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "no window of process $1"
    done
    echo "$id"
}
# The two windows apart, so that neither covers the other's text pane.
start_program "$QUILLSTONE" "$WORK/source.fxp"
source_win=$(window_of "$PROGRAM_PID")
xdotool windowmove "$source_win" 0 0
start_program "$QUILLSTONE" --encoding=WINDOWS-1252 "$WORK/target.fxp"
target_win=$(window_of "$PROGRAM_PID")
xdotool windowmove "$target_win" 540 540
settle 1
read -r tx ty _ < <(window_geometry "$target_win")
read -r x y _ < <(window_geometry "$source_win")

xdotool mousemove $((x + 100)) $((y + 100)) click 1
xdotool key ctrl+a
settle
xdotool mousemove $((x + 20)) $((y + 10)) mousedown 1
for step in 40 80 160 320; do xdotool mousemove $((x + step)) $((y + 10 + step)); sleep 0.1; done
for step in 1 2 3 4; do xdotool mousemove $((tx + 30 * step)) $((ty + 10 * step)); sleep 0.15; done
xdotool mouseup 1
settle 1

save_button
answer_dialog "Save the effects.fxp" "$WORK/source-saved.fxp"
settle
check "the source's text after the refused drop" "$(od -An -tx1 "$WORK/source-saved.fxp" | tr -s ' \n' ' ')" \
    "$(od -An -tx1 "$WORK/source.fxp" | tr -s ' \n' ' ')"
x=$tx y=$ty save_button
answer_dialog "Save the effects.fxp" "$WORK/target-saved.fxp"
settle
check "the target's text after the refused drop" "$(cat "$WORK/target-saved.fxp")" "plain text"
echo "ok: a drop the target refuses leaves the text in the source"
