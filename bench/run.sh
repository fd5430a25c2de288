#!/usr/bin/env bash
# Runs every benchmark and prints one table: our figure, the reference it is held against, the
# ratio, and whether the goal is met. `make bench` builds build-bench (Release) and calls this.
#   bench/run.sh BUILD_FOLDER
# BENCH_RUNS (5) runs of each whole-program figure, the median shown; BENCH_PEER_TIMEOUT (30 s)
# ends a run that does not reach idle, and that figure's series with it.
set -euo pipefail

BUILD=$(cd "${1:?build folder}" && pwd)
RUNS=${BENCH_RUNS:-5}
PEER_TIMEOUT=${BENCH_PEER_TIMEOUT:-30}
PEERS=(featherpad gedit mousepad geany kwrite)
QUILLSTONE=$BUILD/src/app/quillstone
LOADBENCH=$BUILD/bench/quillstone_loadbench
RUNWATCH=$BUILD/bench/quillstone_runwatch
COREBENCH=$BUILD/bench/quillstone_corebench
SUDO=$([ "$(id -u)" -eq 0 ] || echo sudo)

# On the disk, not in a tmpfs: the save is timed to durable storage.
WORK=$BUILD/bench-work
rm -rf "$WORK"
mkdir -p "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

say() { echo "bench: $*" >&2; }

for tool in "$QUILLSTONE" "$LOADBENCH" "$RUNWATCH" "$COREBENCH"; do
    [ -x "$tool" ] || { say "missing $tool (libbenchmark-dev and libx11-dev are needed to build it)"; exit 1; }
done

# The peers come from Debian; one that cannot be installed is left out and said so.
installed() { command -v "$1" >/dev/null 2>&1; }
missing=()
for peer in "${PEERS[@]}"; do installed "$peer" || missing+=("$peer"); done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing the peers ${missing[*]}"
    $SUDO apt-get update -qq >/dev/null || true
    for peer in "${missing[@]}"; do
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$peer" \
            >/dev/null 2>&1 || say "cannot install $peer: left out"
    done
fi
AVAILABLE=()
SKIPPED=()
for peer in "${PEERS[@]}"; do
    if installed "$peer"; then AVAILABLE+=("$peer"); else SKIPPED+=("$peer"); fi
done

say "generating the files"
MB=1000000
# Text-like lines of 78 characters with spaces; head ends the endless source early, on purpose.
crlf_file() { (set +o pipefail; base64 -w 78 /dev/urandom | tr '+/' '  ' | sed 's/$/\r/' | head -c $(($1 * MB)) > "$2"); }
crlf_file 1 "$WORK/crlf1.fxp"
crlf_file 10 "$WORK/crlf10.fxp"
crlf_file 100 "$WORK/crlf100.fxp"
(set +o pipefail; base64 -w 0 /dev/urandom | tr '+/' '  ' | head -c $((10 * MB)) > "$WORK/line10.fxp")

say "starting Xvfb and openbox"
exec 3<> "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 200); do [ -s "$WORK/displayfd" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$WORK/displayfd" | tr -d '[:space:]')"
export QT_QPA_PLATFORM=xcb HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/home/.config
unset WAYLAND_DISPLAY
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 1

# median VALUES...: the middle value (the lower middle of an even count); "timeout" sorts last.
median() {
    printf '%s\n' "$@" | sed 's/^timeout$/999999/' | sort -g | awk '{v[NR]=$1} END{m=v[int((NR+1)/2)]; print (m==999999 ? "timeout" : m)}'
}
# field NAME LINE: the value of NAME=... in a result line.
field() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }

TABLE=$WORK/table
: > "$TABLE"
# row WHAT OURS REFERENCE RATIO GOAL MET
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >> "$TABLE"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="timeout"||b=="timeout"||b==0) print "-"; else printf "%.2f", a/b }'; }
meets() { awk -v r="$1" -v op="$2" -v g="$3" 'BEGIN{ if (r=="-") print "no"; else if (op=="<=") print (r<=g?"yes":"no"); else if (op==">=") print (r>=g?"yes":"no"); else print (r<g?"yes":"no") }'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

say "core micro benchmarks (load average $(load_average))"
"$COREBENCH" --benchmark_color=false > "$WORK/core.txt" 2>&1
cat "$WORK/core.txt" >&2

# runs N COMMAND...: the result lines of N runs, stopping after one that timed out.
runs() {
    local n=$1; shift
    local i line
    for i in $(seq "$n"); do
        line=$("$@" 2>/dev/null || true)
        echo "$line"
        case $line in *timeout*|"") break ;; esac
    done
}
medianOf() { # FIELD LINES...
    local name=$1; shift
    local values=()
    for line in "$@"; do values+=("$(field "$name" "$line" || true)"); done
    [ ${#values[@]} -gt 0 ] && [ -n "${values[0]}" ] || { echo timeout; return; }
    median "${values[@]}"
}

say "start-up (load average $(load_average))"
declare -A START
"$RUNWATCH" --timeout 20 -- "$QUILLSTONE" >/dev/null 2>&1 || true   # warms the caches
mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --timeout 20 -- "$QUILLSTONE")
START[quillstone]=$(medianOf mapped "${lines[@]}")
for peer in "${AVAILABLE[@]}"; do
    "$RUNWATCH" --timeout 20 -- "$peer" >/dev/null 2>&1 || true
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --timeout 20 -- "$peer")
    START[$peer]=$(medianOf mapped "${lines[@]}")
done

say "loads in Quillstone (load average $(load_average))"
declare -A PAINT IDLE KEY HWM
SAVE=timeout
for name in crlf1 crlf10 crlf100 line10; do
    savePath=
    [ "$name" = crlf100 ] && savePath=$WORK/saved.fxp
    mapfile -t lines < <(runs "$RUNS" timeout "$PEER_TIMEOUT" "$LOADBENCH" "$WORK/$name.fxp" $savePath)
    PAINT[$name]=$(medianOf paint "${lines[@]}")
    IDLE[$name]=$(medianOf idle "${lines[@]}")
    HWM[$name]=$(medianOf hwm "${lines[@]}")
    KEY[$name]=$(printf '%s\n' "${lines[@]}" | sed -n 's/.*key=\([0-9.]*\).*/\1/p' | sort -g | tail -n1)
    [ "$name" = crlf100 ] && SAVE=$(medianOf save "${lines[@]}")
    rm -f "$WORK/saved.fxp"
done

say "cp + sync of 100 MB (load average $(load_average))"
copies=()
for _ in $(seq "$RUNS"); do
    sync
    start=$(date +%s.%N)
    cp "$WORK/crlf100.fxp" "$WORK/copy.fxp" && sync
    copies+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.3f", b-a}')")
    rm -f "$WORK/copy.fxp"
done
COPY=$(median "${copies[@]}")

say "loads in the peers, file on their command line (load average $(load_average))"
declare -A PEER_IDLE PEER_HWM PEER_LINE
for peer in "${AVAILABLE[@]}"; do
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --idle --timeout "$PEER_TIMEOUT" -- "$peer" "$WORK/crlf100.fxp")
    PEER_IDLE[$peer]=$(medianOf idle "${lines[@]}")
    PEER_HWM[$peer]=$(medianOf hwm "${lines[@]}")
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --idle --timeout "$PEER_TIMEOUT" -- "$peer" "$WORK/line10.fxp")
    PEER_LINE[$peer]=$(medianOf idle "${lines[@]}")
done

say "wake-ups over 10 s idle (load average $(load_average))"
WAKE_INACTIVE=$(field wakeups "$("$RUNWATCH" --idle --wakeups inactive --timeout 20 -- "$QUILLSTONE")" || echo -)
WAKE_FOCUSED=$(field wakeups "$("$RUNWATCH" --idle --wakeups focused --timeout 20 -- "$QUILLSTONE")" || echo -)

# best MAP: the smallest figure among the peers and its peer, "timeout" when none finished.
best() {
    local -n figures=$1
    local name value bestValue=timeout bestName=-
    for name in "${!figures[@]}"; do
        value=${figures[$name]}
        [ "$value" = timeout ] || [ -z "$value" ] && continue
        if [ "$bestValue" = timeout ] || awk -v a="$value" -v b="$bestValue" 'BEGIN{exit !(a<b)}'; then
            bestValue=$value; bestName=$name
        fi
    done
    echo "$bestValue $bestName"
}
declare -A PEER_START
for peer in "${AVAILABLE[@]}"; do PEER_START[$peer]=${START[$peer]}; done
read -r bestStart bestStartPeer < <(best PEER_START)
read -r bestIdle bestIdlePeer < <(best PEER_IDLE)
read -r bestLine bestLinePeer < <(best PEER_LINE)

r=$(ratio "${START[quillstone]}" "$bestStart")
row "start-up, exec to window mapped (s)" "${START[quillstone]}" "$bestStart ($bestStartPeer)" "$r" "<= 1" "$(meets "$r" "<=" 1)"
third=$(awk -v b="$bestIdle" 'BEGIN{ if (b=="timeout") print "timeout"; else printf "%.3f", b/3 }')
r=$(ratio "${PAINT[crlf100]}" "$bestIdle")
row "100 MB CR LF, confirm to first paint (s)" "${PAINT[crlf100]}" "$bestIdle ($bestIdlePeer to idle)" "$r" "< 0.33" "$(meets "$r" "<" 0.3334)"
r=$(ratio "${IDLE[crlf100]}" "$bestIdle")
row "100 MB CR LF, confirm to idle (s)" "${IDLE[crlf100]}" "$bestIdle ($bestIdlePeer to idle)" "$r" "-" "-"
worstKey=$(printf '%s\n' "${KEY[crlf1]:-}" "${KEY[crlf10]:-}" "${KEY[crlf100]:-}" | sort -g | tail -n1)
r=$(ratio "$worstKey" 100)
row "keystroke after first paint, CR LF files, worst (ms)" "$worstKey" "100" "$r" "<= 1" "$(meets "$r" "<=" 1)"
r=$(ratio "${KEY[line10]:-timeout}" 100)
row "keystroke after first paint, 10 MB line (ms)" "${KEY[line10]:-timeout}" "100" "$r" "<= 1" "$(meets "$r" "<=" 1)"
ours=$(awk -v k="${HWM[crlf100]}" 'BEGIN{ if (k=="timeout") print "timeout"; else printf "%.2f", k*1024/100000000 }')
bestPeerMemory=$(for peer in "${AVAILABLE[@]}"; do awk -v k="${PEER_HWM[$peer]}" -v p="$peer" 'BEGIN{ if (k!="timeout" && k>0) printf "%.2f %s\n", k*1024/100000000, p }'; done | sort -g | head -n1)
r=$(ratio "$ours" 2)
row "100 MB peak memory / file size" "$ours" "2 (best peer ${bestPeerMemory:-none})" "$r" "< 1" "$(meets "$r" "<" 1)"
r=$(ratio "${PAINT[line10]}" 1)
row "10 MB one line, confirm to first paint (s)" "${PAINT[line10]}" "1 (best peer to idle: $bestLine $bestLinePeer)" "$r" "<= 1" "$(meets "$r" "<=" 1)"
for name in crlf1 crlf10 line10; do
    row "$name, first paint / idle (s), peak kB" "${PAINT[$name]} / ${IDLE[$name]}, ${HWM[$name]}" "-" "-" "-" "-"
done
while read -r _ name rate reference r; do
    # The goal is the load's own work as a whole; the pieces show where its time goes.
    case $name in loadPath*) goal=">= 0.5"; met=$(meets "$r" ">=" 0.5) ;; *) goal="-"; met="-" ;; esac
    row "core ${name%%/min_time*} (GB/s)" "$(awk -v v="$rate" 'BEGIN{printf "%.2f", v/1e9}')" \
        "$(awk -v v="$reference" 'BEGIN{printf "%.2f", v/1e9}') (memcpy)" "$r" "$goal" "$met"
done < <(grep '^row ' "$WORK/core.txt")
r=$(ratio "$SAVE" "$COPY")
row "save 100 MB, durable on disk (s)" "$SAVE" "$COPY (cp + sync)" "$r" "<= 1.5" "$(meets "$r" "<=" 1.5)"
row "wake-ups in 10 s, window inactive" "$WAKE_INACTIVE" "0" "-" "= 0" "$([ "$WAKE_INACTIVE" = 0 ] && echo yes || echo no)"
# The caret blinks twice a second, and each blink is three context switches: the GUI thread's
# timer, its wait for the X server while the repaint is flushed, and Qt's X event thread reading
# the answer. Anything beyond that is other periodic work.
r=$(ratio "$WAKE_FOCUSED" 60)
row "wake-ups in 10 s, text pane focused" "$WAKE_FOCUSED" "60 (20 caret blinks x 3)" "$r" "<= 1" "$(meets "$r" "<=" 1)"
for peer in "${AVAILABLE[@]}"; do
    row "peer $peer: start / 100 MB to idle / peak per MB / 10 MB line to idle" \
        "${START[$peer]} / ${PEER_IDLE[$peer]} / $(awk -v k="${PEER_HWM[$peer]}" 'BEGIN{ if (k=="timeout") print "-"; else printf "%.2f", k*1024/100000000 }') / ${PEER_LINE[$peer]}" \
        "-" "-" "-" "-"
done

echo
echo "Quillstone benchmarks: medians of $RUNS runs; $(nproc) cores, load average at the end $(load_average)."
echo "Quillstone's loads are timed by quillstone_loadbench (the real main window, the dialog answered at once);"
echo "the peers open the file from their command line and are timed from exec to idle (quillstone_runwatch)."
[ ${#SKIPPED[@]} -eq 0 ] || echo "Left out, could not be installed: ${SKIPPED[*]}."
echo
{
    printf 'figure\tours\treference\tratio\tgoal\tmet\n'
    cat "$TABLE"
} | awk -F'\t' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END { for (r = 1; r <= NR; ++r) { line = ""; for (i = 1; i <= 6; ++i) line = line sprintf("%-" width[i] "s  ", cell[r, i]); sub(/ +$/, "", line); print line } }'
