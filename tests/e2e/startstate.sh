#!/usr/bin/env bash
# --maximized and --minimized under a window manager: the first showing maximized, or iconic
# with only the taskbar entry, and either restored to the normal state, 723 x 509 and centred.
source "$(dirname "$0")/lib.sh"
TITLE="Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)"

# any_window TITLE: the id of the window with that title, mapped or not.
any_window() {
    local id="" n=0
    while [ -z "$id" ]; do
        id=$(xdotool search --name "$(title_pattern "$1")" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && break
        sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "no window '$1'"
    done
    echo "$id"
}

# wm_state ID: Normal or Iconic, as the window manager set it.
wm_state() { xprop -id "$1" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }

# net_states ID: the window's _NET_WM_STATE atoms, sorted, one a line.
net_states() { xprop -id "$1" _NET_WM_STATE | sed -n 's/.* = //p' | tr -d ' ' | tr ',' '\n' | sort; }

# check_normal ID: the normal state, mapped, with the outer size and place of a normal start.
check_normal() {
    local n=0 x y w h left right top bottom
    for n in $(seq 50); do
        read -r x y w h < <(window_geometry "$1")
        read -r left right top bottom < <(frame_extents "$1") || true
        [ "$(wm_state "$1")" = Normal ] && [ -n "${left:-}" ] && [ $((w + left + right)) -eq 723 ] &&
            [ $((x - left)) -eq $(((1280 - 723) / 2)) ] && break
        sleep 0.1
    done
    check "state once restored" "$(wm_state "$1")" Normal
    check "maximized or hidden once restored" "$(net_states "$1" | grep -cE 'MAXIMIZED|HIDDEN' || true)" 0
    check "outer size once restored" "$((w + left + right)) x $((h + top + bottom))" "723 x 509"
    check "outer place once restored" "$((x - left)), $((y - top))" "$(((1280 - 723) / 2)), $(((1024 - 509) / 2))"
}

start_display wm

# --- --maximized ---------------------------------------------------------------------------------
start_program "$QUILLSTONE" --maximized
win=$(wait_window "$TITLE")
n=0
until net_states "$win" | grep -q MAXIMIZED_HORZ; do
    sleep 0.1; n=$((n + 1)); [ $n -lt 50 ] || fail "not maximized: $(net_states "$win" | tr '\n' ' ')"
done
check "maximized" "$(net_states "$win" | grep -c '_NET_WM_STATE_MAXIMIZED_\(HORZ\|VERT\)')" 2
read -r x y w h < <(window_geometry "$win")
[ "$w" -gt 1200 ] && [ "$h" -gt 900 ] || fail "maximized window is $w x $h"
echo "ok: maximized client area $w x $h"
# Restored long after the start, once the frame would have settled.
sleep 3.5
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
check_normal "$win"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0

# --- --minimized ---------------------------------------------------------------------------------
start_program "$QUILLSTONE" --minimized
win=$(any_window "$TITLE")
n=0
until [ "$(wm_state "$win")" = Iconic ]; do
    sleep 0.1; n=$((n + 1)); [ $n -lt 50 ] || fail "not iconic: WM_STATE '$(wm_state "$win")'"
done
settle 1
check "state at start" "$(wm_state "$win")" Iconic
xprop -id "$win" WM_HINTS | grep -q 'Initial state is Iconic State' ||
    fail "not mapped iconic: $(xprop -id "$win" WM_HINTS)"
echo "ok: WM_HINTS asks for the iconic state from the start"
check "map state at start" "$(xwininfo -id "$win" | sed -n 's/^[[:space:]]*Map State: //p')" IsUnMapped
# The taskbar entry: a client of the window manager, with the application's title.
wmctrl -l | grep -q "^$(printf '0x%08x' "$win") " || fail "no taskbar entry: $(wmctrl -l)"
check "taskbar text" "$(xprop -id "$win" _NET_WM_ICON_NAME | sed -n 's/.*= "\(.*\)"/\1/p')" "Tevu zelm's Quillstone"
sleep 2.5
# Restored from the taskbar entry.
wmctrl -i -a "$win"
check_normal "$win"
check "map state once restored" "$(xwininfo -id "$win" | sed -n 's/^[[:space:]]*Map State: //p')" IsViewable
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
