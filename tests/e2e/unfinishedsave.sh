#!/usr/bin/env bash
# A save cut short in an earlier run left a recovery copy and its record in the state folder:
# the real program tells of it in a box once its window is up, once, and the copy stays.
source "$(dirname "$0")/lib.sh"
start_display wm
records="$WORK/state/quillstone/unfinished-saves"
mkdir -p "$records"
printf 'the whole new text' > "$WORK/a.fxp.recovery-0123abcd"
printf '%s\0%s' "$WORK/a.fxp" "$WORK/a.fxp.recovery-0123abcd" > "$records/save-0123abcd.recovery"
export XDG_STATE_HOME="$WORK/state"

start_program
wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)" >/dev/null
wait_window "Tevu zelm's Quillstone" >/dev/null
echo "ok: the start shows the box"
settle; xdotool key Return
wait_gone "Tevu zelm's Quillstone"
check "records left once told" "$(ls -A "$records")" ""
check "the copy" "$(cat "$WORK/a.fxp.recovery-0123abcd")" "the whole new text"
kill "$PROGRAM_PID"; wait_exit "$PROGRAM_PID"

start_program
wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)" >/dev/null
settle 1
if xdotool search --onlyvisible --name "^Tevu zelm" >/dev/null 2>&1; then fail "the next start told of it again"; fi
echo "ok: told once"
