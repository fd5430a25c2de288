# Shared by the end-to-end tests: a private X display, the real program, and the screen read
# back. Each test sources this file and calls start_display first.
set -euo pipefail

QUILLSTONE=${QUILLSTONE:?the program under test}
WORK=$(mktemp -d)
PIDS=()
# Folders made outside $WORK (shared_folder), removed with it.
FOLDERS=()

cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK" "${FOLDERS[@]}"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# start_display [wm]: an Xvfb of 1280 x 1024 on a free display, with openbox when asked.
start_display() {
    exec 3<> "$WORK/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    local n=0
    until [ -s "$WORK/displayfd" ]; do
        sleep 0.05; n=$((n + 1)); [ $n -lt 200 ] || fail "Xvfb did not start"
    done
    export DISPLAY=":$(head -n1 "$WORK/displayfd" | tr -d '[:space:]')"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    if [ "${1:-}" = wm ]; then
        openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
        PIDS+=($!)
        n=0
        until wmctrl -m >/dev/null 2>&1; do
            sleep 0.05; n=$((n + 1)); [ $n -lt 200 ] || fail "openbox did not start"
        done
    fi
}

# start_program [program [argument...]]: starts it in $WORK and sets PROGRAM_PID.
start_program() {
    (cd "$WORK" && exec "${1:-$QUILLSTONE}" "${@:2}") >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    PIDS+=($PROGRAM_PID)
}

# title_pattern TITLE: the exact title as a pattern for xdotool search.
title_pattern() {
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')"
}

# wait_window TITLE: the id of the visible window with that title.
wait_window() {
    local id="" n=0
    while [ -z "$id" ]; do
        id=$(xdotool search --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && break
        sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "no window '$1'"
    done
    echo "$id"
}

# wait_gone TITLE: until no visible window has that title.
wait_gone() {
    local n=0
    while xdotool search --onlyvisible --name "$(title_pattern "$1")" >/dev/null 2>&1; do
        sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "window '$1' stays"
    done
}

# wait_exit PID: sets EXIT_CODE once the program has ended, within 10 s. (Not in a subshell:
# only this shell can wait for its child.)
wait_exit() {
    local n=0
    # A child that has ended stays a zombie until it is waited for.
    while kill -0 "$1" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; do
        sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "the program did not end"
    done
    EXIT_CODE=0
    wait "$1" || EXIT_CODE=$?
}

# window_geometry ID: "x y width height" of the client area in root coordinates.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /^  Width/{w=$NF} /^  Height/{h=$NF} END{print x, y, w, h}'
}

# frame_extents ID: "left right top bottom" the window manager added.
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','
}

# count_colour X Y W H R G B: how many pixels of the root window's rectangle have the colour.
count_colour() {
    import -window root -crop "${3}x${4}+${1}+${2}" +repage -depth 8 txt:- 2>/dev/null |
        grep -c "(${5},${6},${7})" || true
}

# answer_dialog TITLE PATH: types the path into the file dialog's name field and confirms.
answer_dialog() {
    wait_window "$1" >/dev/null
    settle
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
    wait_gone "$1"
}

# open_button, save_button: click the main window's Open and Save buttons; x and y are the
# caller's, the window's client area as window_geometry gave it.
open_button() { xdotool mousemove $((x + 604)) $((y + 280)) click 1; }
save_button() { xdotool mousemove $((x + 604)) $((y + 360)) click 1; }

# open_and_wait_shown PATH: opens PATH through the Open button and its dialog, and waits until
# the pane shows red text (a large file loads under the progress box first).
open_and_wait_shown() {
    open_button
    answer_dialog "Open effects.fxp" "$1"
    local n=0
    until [ "$(count_colour "$x" "$y" 470 200 255 0 0)" -gt 1000 ]; do
        sleep 0.2; n=$((n + 1)); [ $n -lt 150 ] || fail "the pane does not show the file"
    done
}

# now_ms: the wall clock (date has no monotonic one) in milliseconds.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# settle: lets the program paint what it was just asked to.
settle() { sleep "${1:-0.4}"; }
