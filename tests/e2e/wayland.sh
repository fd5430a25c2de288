#!/usr/bin/env bash
# The program on Wayland, under weston's headless backend: it starts on the wayland platform,
# its window reaches the compositor with the caption and is mapped on the output, and SIGTERM
# ends it with 0. What the compositor saw is read from its own protocol log, so a program that
# fell back to X11, or never showed its window, fails here.
source "$(dirname "$0")/lib.sh"

TITLE="Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)"

# Wayland sockets live in the runtime folder, which has to be the user's alone.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=quillstone-test
unset DISPLAY
log="$WORK/weston.log"

weston --backend=headless-backend.so --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
    --no-config --idle-time=0 --debug --log="$log" --logger-scopes=log,proto >"$WORK/weston.out" 2>&1 &
PIDS+=($!)
n=0
until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; do
    sleep 0.05; n=$((n + 1))
    [ $n -lt 200 ] || { cat "$WORK/weston.out" "$log" >&2 2>/dev/null; fail "weston did not start"; }
done
echo "ok: weston headless on $WAYLAND_DISPLAY"

(cd "$WORK" && QT_QPA_PLATFORM=wayland exec "$QUILLSTONE") >"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)

# mapped_toplevel: once a client's toplevel with the caption has a buffer on its surface and the
# compositor has put that surface on an output, prints the client and the surface. Object ids
# are per client, so each line is matched with the client that sent it.
mapped_toplevel() {
    awk -v title="$TITLE" '
        function id(text) { sub(/.*@/, "", text); sub(/[^0-9].*/, "", text); return text }
        / rq xdg_wm_base@[0-9]+\.get_xdg_surface\(/ {
            match($0, /new id xdg_surface@[0-9]+, wl_surface@[0-9]+/)
            split(substr($0, RSTART, RLENGTH), parts, ", ")
            surfaceOf[$4 " " id(parts[1])] = id(parts[2])
        }
        / rq xdg_surface@[0-9]+\.get_toplevel\(/ {
            match($0, /xdg_surface@[0-9]+/); xdg = id(substr($0, RSTART, RLENGTH))
            match($0, /new id xdg_toplevel@[0-9]+/); top = id(substr($0, RSTART, RLENGTH))
            toplevelSurface[$4 " " top] = surfaceOf[$4 " " xdg]
        }
        index($0, ".set_title(\"" title "\")") && / rq xdg_toplevel@/ {
            match($0, /xdg_toplevel@[0-9]+/); top = id(substr($0, RSTART, RLENGTH))
            titled[$4 " " toplevelSurface[$4 " " top]] = 1
        }
        / rq wl_surface@[0-9]+\.attach\(wl_buffer@/ {
            match($0, /wl_surface@[0-9]+/); attached[$4 " " id(substr($0, RSTART, RLENGTH))] = 1
        }
        / ev wl_surface@[0-9]+\.enter\(wl_output@/ {
            match($0, /wl_surface@[0-9]+/); key = $4 " " id(substr($0, RSTART, RLENGTH))
            if (titled[key] && attached[key]) { print key; exit }
        }' "$log"
}

n=0
until mapped=$(mapped_toplevel) && [ -n "$mapped" ]; do
    kill -0 "$PROGRAM_PID" 2>/dev/null || { cat "$WORK/program.log" >&2; fail "the program ended at start"; }
    sleep 0.1; n=$((n + 1))
    [ $n -lt 150 ] || { cat "$WORK/program.log" >&2; fail "no mapped window '$TITLE' on the compositor"; }
done
echo "ok: window '$TITLE' mapped by the compositor (client and surface: $mapped)"

kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code after SIGTERM" "$EXIT_CODE" 0
if grep -q . "$WORK/program.log"; then
    echo "the program said:"; cat "$WORK/program.log"
fi
