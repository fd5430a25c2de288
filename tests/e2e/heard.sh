#!/usr/bin/env bash
# The find dialog's status as a screen reader hears it: the real program on a session bus of its
# own with the accessibility bus, Find driven by real keys, and a listener in another process
# that takes the events from the AT-SPI registry as Orca does. The count, the count with the
# match shown, "Wrapped to the start" and "No match" each arrive with their words.
source "$(dirname "$0")/lib.sh"
start_display wm

# A session bus of our own, and on it the accessibility bus with its registry.
dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
    4>"$WORK/bus.address" 5>"$WORK/bus.pid"
PIDS+=("$(cat "$WORK/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus.address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/bus-launcher.log" 2>&1 &
PIDS+=($!)
n=0
until gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "the accessibility bus did not start"
done

# Debian's own Python, which python3-gi is installed for.
/usr/bin/python3 "$(dirname "$0")/atspievents.py" >"$WORK/heard.log" 2>"$WORK/listener.log" &
PIDS+=($!)

# wait_heard PATTERN [what]: until a line of the listener matches PATTERN (grep -E), 10 s at most.
wait_heard() {
    local n=0
    until grep -qE -- "$1" "$WORK/heard.log" 2>/dev/null; do
        sleep 0.1; n=$((n + 1))
        [ $n -lt 100 ] || { cat "$WORK/heard.log" "$WORK/listener.log" >&2; fail "not heard: ${2:-$1}"; }
    done
}
wait_heard '^ready$' "the listener's start"

printf 'needle hay\r\nneedle\r\n' > "$WORK/two.fxp"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$QUILLSTONE" "$WORK/two.fxp"
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
xdotool mousemove $((x + 100)) $((y + 100)) click 1
xdotool key ctrl+Home
settle

# Qt's bridge sends a name change with the object alone, not its new name: the words come in
# the status's text change, the old text taken out and the new one put in.
NAME='^object:text-changed:insert	label	'
xdotool key ctrl+f
wait_window "Find" >/dev/null
settle
xdotool type --delay 20 "needle"
wait_heard "${NAME}2 matches\$" '"2 matches"'
# Enter finds on until the search wraps: each status is heard as it is shown.
xdotool key Return
wait_heard "${NAME}1 of 2 matches\$" '"1 of 2 matches"'
xdotool key Return
wait_heard "${NAME}2 of 2 matches\$" '"2 of 2 matches"'
xdotool key Return
wait_heard "${NAME}Wrapped to the start\$" '"Wrapped to the start"'
xdotool key ctrl+a
xdotool type --delay 20 "pin"
wait_heard "${NAME}No match\$" '"No match"'
wait_heard '^object:property-change:accessible-name	label	' "the status's name change"
echo "ok: the count, the match shown, the wrap and the miss are heard with their words"
