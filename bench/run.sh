#!/usr/bin/env bash
# Runs every benchmark and prints one table: our figure, the reference it is held against, the
# ratio, and whether the goal is met. `make bench` builds build-bench (Release) and calls this.
#   bench/run.sh BUILD_FOLDER
# BENCH_RUNS (5) runs of each whole-program figure, the median shown; BENCH_PEER_TIMEOUT (30 s)
# ends a peer's run that does not reach idle, BENCH_OWN_TIMEOUT (120 s) one of our load runs with
# its key series, and either ends that figure's series with it. BENCH_HUGE=1 adds the load of
# 10 GB, which needs about 21 GB of memory and page cache and 10 GB of disk.
set -euo pipefail

BUILD=$(cd "${1:?build folder}" && pwd)
RUNS=${BENCH_RUNS:-5}
PEER_TIMEOUT=${BENCH_PEER_TIMEOUT:-30}
OWN_TIMEOUT=${BENCH_OWN_TIMEOUT:-120}
HUGE=${BENCH_HUGE:-0}
OWN_FILES=(crlf1 crlf10 crlf100 lf100 crlf1000 line10)
[ "$HUGE" != 1 ] || OWN_FILES+=(crlf10000)
PEERS=(featherpad gedit mousepad geany kwrite)
QUILLSTONE=$BUILD/src/app/quillstone
LOADBENCH=$BUILD/bench/quillstone_loadbench
RUNWATCH=$BUILD/bench/quillstone_runwatch
COREBENCH=$BUILD/bench/quillstone_corebench
PRINTBENCH=$BUILD/bench/quillstone_printbench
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

for tool in "$QUILLSTONE" "$LOADBENCH" "$RUNWATCH" "$COREBENCH" "$PRINTBENCH"; do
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
# The print is held against enscript's PostScript turned into PDF by Ghostscript's ps2pdf.
if ! installed enscript || ! installed ps2pdf; then
    say "installing enscript and ghostscript"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends enscript ghostscript \
        >/dev/null 2>&1 || say "cannot install enscript and ghostscript: the print's reference is left out"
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
# The same lines with LF breaks, each of which the load makes CR LF.
(set +o pipefail; base64 -w 78 /dev/urandom | tr '+/' '  ' | head -c $((100 * MB)) > "$WORK/lf100.fxp")
# Ours only: the peers would take minutes a run on it.
crlf_file 1000 "$WORK/crlf1000.fxp"
[ "$HUGE" != 1 ] || crlf_file 10000 "$WORK/crlf10000.fxp"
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
# field NAME LINE: the value of NAME=... in a result line, "timeout" when the line lacks it.
field() { local value; value=$(printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"); echo "${value:-timeout}"; }

TABLE=$WORK/table
: > "$TABLE"
# row WHAT OURS REFERENCE RATIO GOAL MET
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >> "$TABLE"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a=="timeout"||b=="timeout"||a==""||b==""||b==0) print "-"; else printf "%.2f", a/b }'; }
# meets VALUE OP GOAL [VALUE OP GOAL...]: yes when every value meets its goal.
meets() {
    local verdict=yes
    while [ $# -ge 3 ]; do
        [ "$(awk -v r="$1" -v op="$2" -v g="$3" 'BEGIN{ if (r=="-"||r=="timeout"||r=="") print "no"; else if (op=="<=") print (r<=g?"yes":"no"); else if (op==">=") print (r>=g?"yes":"no"); else if (op=="=") print (r==g?"yes":"no"); else print (r<g?"yes":"no") }')" = yes ] || verdict=no
        shift 3
    done
    echo "$verdict"
}
# perByte KILOBYTES [BASE_KILOBYTES] BYTES: the memory over the base, per byte of the file.
perByte() { awk -v k="$1" -v b="$2" -v n="$3" 'BEGIN{ if (k=="timeout"||b=="timeout"||k==""||k<=0) print "timeout"; else printf "%.2f", (k-b)*1024/n }'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

say "core micro benchmarks (load average $(load_average))"
# The count typed into Find below is held against the core's count of the same file.
QUILLSTONE_COUNT_FILE=$WORK/crlf1000.fxp QUILLSTONE_COUNT_PATTERN='[A-Za-z]{30}' "$COREBENCH" > "$WORK/core.txt" 2>&1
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
# ownRuns N COMMAND...: the same for quillstone_loadbench, whose complete lines end in "end".
ownRuns() {
    local n=$1; shift
    local i line
    for i in $(seq "$n"); do
        # Each run starts as each cp + sync below does: no file where it saves, nothing left to write.
        rm -f "$WORK/saved.fxp"
        sync
        line=$(timeout "$OWN_TIMEOUT" "$@" 2>/dev/null || true)
        echo "$line"
        case $line in *" end") ;; *) break ;; esac
    done
}
medianOf() { # FIELD LINES...
    local name=$1; shift
    local values=()
    for line in "$@"; do [ -n "$line" ] && values+=("$(field "$name" "$line")"); done
    [ ${#values[@]} -gt 0 ] || { echo timeout; return; }
    median "${values[@]}"
}

say "start-up (load average $(load_average))"
declare -A START BASE_HWM
"$RUNWATCH" --timeout 20 -- "$QUILLSTONE" >/dev/null 2>&1 || true   # warms the caches
mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --timeout 20 -- "$QUILLSTONE")
START[quillstone]=$(medianOf mapped "${lines[@]}")
for peer in "${AVAILABLE[@]}"; do
    # Watched on to idle, the cache-warming run gives the peak memory of an empty start: what
    # the peer's loads are held over.
    BASE_HWM[$peer]=$(field hwm "$("$RUNWATCH" --idle --timeout 20 -- "$peer" 2>/dev/null || true)")
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --timeout 20 -- "$peer")
    START[$peer]=$(medianOf mapped "${lines[@]}")
done

say "loads in Quillstone (load average $(load_average))"
# OURS[file.field]: the median of each figure quillstone_loadbench printed for the file.
declare -A OURS
KEY_FIGURES=()
for series in keyStart keyMiddle keyEnd; do KEY_FIGURES+=(${series}Median ${series}Worst ${series}Cpu); done
EDIT_FIGURES=(save ctrlEndMedian ctrlEndWorst ctrlEndCpu pageDownMedian pageDownWorst pageDownCpu)
for key in backspace selectAll copyAll deleteAll deleteUndo paste pasteUndo; do EDIT_FIGURES+=($key ${key}Cpu); done
for name in "${OWN_FILES[@]}"; do
    options=()
    figures=(paint answer idle hwm base)
    case $name in
    crlf100) options=(--keys --edits --zoom --find-at 10000000,99900000 --save "$WORK/saved.fxp")
        figures+=("${KEY_FIGURES[@]}" "${EDIT_FIGURES[@]}" zoomMedian zoomWorst zoomCpu find1 find1Cpu find2 find2Cpu) ;;
    line10) options=(--keys); figures+=("${KEY_FIGURES[@]}") ;;
    crlf1000) options=(--goto 10000000 --find-none --count-typed '[A-Za-z]{30}')
        figures+=(goToLine goToLineCpu findNone findNoneCpu firstHighlight firstHighlightCpu countDone countTyped countTypedCpu) ;;
    esac
    mapfile -t lines < <(ownRuns "$RUNS" "$LOADBENCH" "${options[@]}" "$WORK/$name.fxp")
    for figure in "${figures[@]}"; do OURS[$name.$figure]=$(medianOf "$figure" "${lines[@]}"); done
    rm -f "$WORK/saved.fxp"
done

say "cp + sync of 100 MB (load average $(load_average))"
copies=()
for _ in $(seq "$RUNS"); do
    rm -f "$WORK/copy.fxp"
    sync
    start=$(date +%s.%N)
    cp "$WORK/crlf100.fxp" "$WORK/copy.fxp" && sync
    copies+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.3f", b-a}')")
done
rm -f "$WORK/copy.fxp"
COPY=$(median "${copies[@]}")

say "print of 10 MB into a PDF file, ours and enscript | ps2pdf (load average $(load_average))"
prints=(); printCpus=(); printMemory=(); enscripts=()
for _ in $(seq "$RUNS"); do
    line=$("$PRINTBENCH" "$WORK/crlf10.fxp" "$WORK/printed.pdf" 2>/dev/null | grep '^print ' || true)
    prints+=("$(field seconds "$line")")
    printCpus+=("$(field cpu "$line")")
    printMemory+=("$(perByte "$(field peakKB "$line")" "$(field baseKB "$line")" "$(field bytes "$line")")")
    rm -f "$WORK/printed.pdf"
    if installed enscript && installed ps2pdf; then
        start=$(date +%s.%N)
        enscript -q -o - "$WORK/crlf10.fxp" | ps2pdf - "$WORK/enscript.pdf"
        enscripts+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.3f", b-a}')")
        rm -f "$WORK/enscript.pdf"
    fi
done
PRINT=$(median "${prints[@]}")
PRINT_CPU=$(median "${printCpus[@]}")
PRINT_MEMORY=$(median "${printMemory[@]}")
ENSCRIPT=$([ ${#enscripts[@]} -gt 0 ] && median "${enscripts[@]}" || echo timeout)

say "loads in the peers, file on their command line (load average $(load_average))"
declare -A PEER_IDLE PEER_HWM PEER_LINE PEER_LINE_HWM
for peer in "${AVAILABLE[@]}"; do
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --idle --timeout "$PEER_TIMEOUT" -- "$peer" "$WORK/crlf100.fxp")
    PEER_IDLE[$peer]=$(medianOf idle "${lines[@]}")
    PEER_HWM[$peer]=$(medianOf hwm "${lines[@]}")
    mapfile -t lines < <(runs "$RUNS" "$RUNWATCH" --idle --timeout "$PEER_TIMEOUT" -- "$peer" "$WORK/line10.fxp")
    PEER_LINE[$peer]=$(medianOf idle "${lines[@]}")
    PEER_LINE_HWM[$peer]=$(medianOf hwm "${lines[@]}")
done

say "wake-ups over 10 s idle (load average $(load_average))"
WAKE_INACTIVE=$(field wakeups "$("$RUNWATCH" --idle --wakeups inactive --timeout 20 -- "$QUILLSTONE")")
# The caret stops blinking 10 s after the last input, here the activation.
WAKE_FOCUSED=$(field wakeups "$("$RUNWATCH" --idle --wakeups focused --wakeups-after 11 --timeout 20 -- "$QUILLSTONE")")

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
# o FILE FIGURE: our median of the figure.
o() { echo "${OURS[$1.$2]:-timeout}"; }
# keys FILE NAME: a key's figures as a cell, with the CPU time the program spent in the slowest:
# where that is far below its time, the key waited for a core.
keys() {
    local cpu="(CPU $(o $1 ${2}Cpu))"
    if [ -n "${OURS[$1.${2}Worst]:-}" ]; then echo "$(o $1 ${2}Median) / $(o $1 ${2}Worst) $cpu"; else echo "$(o $1 $2) $cpu"; fi
}
peerIdle="$bestIdle ($bestIdlePeer to idle)"
row "100 MB CR LF, confirm to first paint (s)" "$(o crlf100 paint)" "$peerIdle" "$(ratio "$(o crlf100 paint)" "$bestIdle")" "-" "-"
r=$(ratio "$(o crlf100 answer)" "$bestIdle")
row "100 MB CR LF, confirm to answering (s)" "$(o crlf100 answer)" "$peerIdle" "$r" "<= 0.25 s, <= 0.125" \
    "$(meets "$(o crlf100 answer)" "<=" 0.25 "$r" "<=" 0.125)"
row "100 MB CR LF, confirm to idle (s)" "$(o crlf100 idle)" "$peerIdle" "$(ratio "$(o crlf100 idle)" "$bestIdle")" "-" "-"
row "1 GB CR LF, confirm to first paint / answering (s)" "$(o crlf1000 paint) / $(o crlf1000 answer)" \
    "- (peers not run: 10x their 100 MB)" "-" "<= 3 s" "$(meets "$(o crlf1000 answer)" "<=" 3)"
[ "$HUGE" != 1 ] || row "10 GB CR LF, confirm to first paint / answering (s)" \
    "$(o crlf10000 paint) / $(o crlf10000 answer)" "-" "-" "<= 3 s on 8 cores" "$(meets "$(o crlf10000 answer)" "<=" 3)"
r=$(ratio "$(o line10 answer)" "$bestLine")
row "10 MB one line, confirm to first paint / answering (s)" "$(o line10 paint) / $(o line10 answer)" \
    "$bestLine ($bestLinePeer to idle)" "$r" "<= 0.15 s" "$(meets "$(o line10 answer)" "<=" 0.15)"
for name in crlf100 line10; do
    label=$([ "$name" = crlf100 ] && echo "100 MB CR LF" || echo "10 MB line")
    for place in Start Middle End; do
        worst=$(o $name key${place}Worst)
        row "keystroke, $label, at the ${place,,}: median / worst of 100 (ms)" "$(keys $name key$place)" \
            "-" "-" "<= 16 ms" "$(meets "$worst" "<=" 16)"
    done
done
row "Ctrl+End, 100 MB: median / worst of 10 (ms)" "$(keys crlf100 ctrlEnd)" \
    "-" "-" "<= 16 ms" "$(meets "$(o crlf100 ctrlEndWorst)" "<=" 16)"
row "PgDn, 100 MB: median / worst of 100 (ms)" "$(keys crlf100 pageDown)" \
    "-" "-" "<= 16 ms" "$(meets "$(o crlf100 pageDownWorst)" "<=" 16)"
row "Ctrl++ / Ctrl+-, 100 MB, in the middle: median / worst of 50 (ms)" "$(keys crlf100 zoom)" \
    "-" "-" "<= 16 ms" "$(meets "$(o crlf100 zoomWorst)" "<=" 16)"
row "go to line 10,000,000 of 1 GB, Enter in the dialog (ms)" "$(keys crlf1000 goToLine)" \
    "-" "-" "<= 16 ms" "$(meets "$(o crlf1000 goToLine)" "<=" 16)"
row "find next from the start, Enter in Find: the match 10 MB on in 100 MB (ms)" "$(keys crlf100 find1)" \
    "-" "-" "<= 16 ms" "$(meets "$(o crlf100 find1)" "<=" 16)"
row "find next from the start: the match near the end of 100 MB (ms)" "$(keys crlf100 find2)" "-" "-" "-" "-"
row "find next, none in 1 GB, to the end of the search (ms)" "$(keys crlf1000 findNone)" \
    "-" "-" "<= 80 ms" "$(meets "$(o crlf1000 findNone)" "<=" 80)"
row "a letter typed into Find, 1 GB: first highlight / count shown (ms)" \
    "$(keys crlf1000 firstHighlight) / $(o crlf1000 countDone)" "-" "-" "<= 50 ms / <= 100 ms" \
    "$(meets "$(o crlf1000 firstHighlight)" "<=" 50 "$(o crlf1000 countDone)" "<=" 100)"
row "first Backspace after the 100 MB load (ms)" "$(keys crlf100 backspace)" "-" "-" "< 50 ms" \
    "$(meets "$(o crlf100 backspace)" "<" 50)"
row "then Ctrl+A, Delete (ms)" "$(keys crlf100 selectAll) + $(keys crlf100 deleteAll)" "-" "-" "< 50 ms together" \
    "$(meets "$(awk -v a="$(o crlf100 selectAll)" -v b="$(o crlf100 deleteAll)" 'BEGIN{ if (a=="timeout"||b=="timeout") print "timeout"; else print a+b }')" "<" 50)"
row "its undo, Ctrl+Z (ms)" "$(keys crlf100 deleteUndo)" "-" "-" "< 50 ms" "$(meets "$(o crlf100 deleteUndo)" "<" 50)"
# A copy paints nothing, so its time is the harness's wait for a paint: its CPU time is the figure.
row "Ctrl+C of all 100 MB, between the two: CPU (ms)" "$(o crlf100 copyAllCpu)" "-" "-" "-" "-"
row "50 MB paste, Ctrl+V from the clipboard (ms)" "$(keys crlf100 paste)" "-" "-" "< 1000 ms" "$(meets "$(o crlf100 paste)" "<" 1000)"
row "its undo, Ctrl+Z (ms)" "$(keys crlf100 pasteUndo)" "-" "-" "< 1000 ms" "$(meets "$(o crlf100 pasteUndo)" "<" 1000)"
# Memory is what the load adds to the program's peak, per byte of the file; the peers' likewise
# over their empty start; a peer whose load never came to idle had not reached its peak.
peerMemory() { # PEAKS IDLES SIZE: the best peer's figure and the peer
    local -n peaks=$1 idles=$2
    for peer in "${AVAILABLE[@]}"; do
        [ "${idles[$peer]}" = timeout ] && continue
        printf '%s %s\n' "$(perByte "${peaks[$peer]}" "${BASE_HWM[$peer]}" "$3")" "$peer"
    done | grep -v '^timeout' | sort -g | head -n1
}
ours=$(perByte "$(o crlf100 hwm)" "$(o crlf100 base)" 100000000)
read -r peerBytes peerName < <(peerMemory PEER_HWM PEER_IDLE 100000000) || true
row "100 MB CR LF, peak memory added / file size" "$ours" "${peerBytes:--} (${peerName:-none})" \
    "$(ratio "$ours" "${peerBytes:-}")" "<= 1.3" "$(meets "$ours" "<=" 1.3)"
ours=$(perByte "$(o lf100 hwm)" "$(o lf100 base)" 100000000)
row "100 MB LF, peak memory added / file size" "$ours" "-" "-" "<= 1.3" "$(meets "$ours" "<=" 1.3)"
ours=$(perByte "$(o line10 hwm)" "$(o line10 base)" 10000000)
read -r peerBytes peerName < <(peerMemory PEER_LINE_HWM PEER_LINE 10000000) || true
row "10 MB one line, peak memory added / file size" "$ours" "${peerBytes:--} (${peerName:-none})" \
    "$(ratio "$ours" "${peerBytes:-}")" "<= 2" "$(meets "$ours" "<=" 2)"
for name in "${OWN_FILES[@]}"; do
    row "$name: first paint / answering / idle (s), peak / before the load (kB)" \
        "$(o $name paint) / $(o $name answer) / $(o $name idle), $(o $name hwm) / $(o $name base)" "-" "-" "-" "-"
done
while read -r _ name rate reference r; do
    # The goal is the load's own work as a whole; the pieces show where its time goes.
    case $name in bufferLoad/*) goal=">= 0.5"; met=$(meets "$r" ">=" 0.5) ;; *) goal="-"; met="-" ;; esac
    row "core ${name%%/min_time*} (GB/s)" "$(awk -v v="$rate" 'BEGIN{printf "%.2f", v/1e9}')" \
        "$(awk -v v="$reference" 'BEGIN{printf "%.2f", v/1e9}') (memcpy)" "$r" "$goal" "$met"
done < <(grep '^row ' "$WORK/core.txt")
# The text buffer alone, no window: its own figures from the core benchmarks, the saves held to
# cp + sync of the same file in the same run.
bufferFigure() { local value; value=$(sed -n "s/^buffer $1 //p" "$WORK/core.txt"); echo "${value:-timeout}"; }
bufferCopy=$(bufferFigure copySync100MBSeconds)
row "buffer: random inserts and deletes in 100 MB (per s)" "$(bufferFigure edits100MBPerSecond)" "-" "-" "-" "-"
row "buffer: undo of a 10 MB paste (us)" "$(bufferFigure undoPaste10MBMicroseconds)" "-" "-" "-" "-"
row "buffer: delete all of 100 MB, then undo (us)" "$(bufferFigure deleteAllUndo100MBMicroseconds)" "-" "-" "-" "-"
for kind in Unchanged Edited; do
    figure=$(bufferFigure save${kind}100MBSeconds)
    r=$(ratio "$figure" "$bufferCopy")
    row "buffer: save 100 MB, $(echo $kind | tr 'A-Z' 'a-z'), durable (s)" "$figure" "$bufferCopy (cp + sync)" "$r" "<= 1.5" \
        "$(meets "$r" "<=" 1.5)"
done
# The load with its character set found from the bytes: Windows-1252 against ASCII of the same
# size, and against the same read without the search for its set.
for size in 100MB 1GB; do
    western=$(bufferFigure charsetLoadWestern${size}Seconds)
    for against in Ascii:ASCII Bare:"the read without detection"; do
        r=$(ratio "$western" "$(bufferFigure charsetLoad${against%%:*}${size}Seconds)")
        row "load of $size Windows-1252, its set found (s)" "$western" \
            "$(bufferFigure charsetLoad${against%%:*}${size}Seconds) (${against#*:})" "$r" "<= 1.05" "$(meets "$r" "<=" 1.05)"
    done
done
# The guess of a letter-heavy text's set (uchardet's part) against the load of as much ASCII.
ascii=$(bufferFigure guessLoadAscii1MBSeconds)
letters=$(bufferFigure guessLoadLetters1MBSeconds)
beyond=$(awk -v a="$letters" -v b="$ascii" 'BEGIN{ if (a==""||b==""||a=="timeout"||b=="timeout") print "-"; else printf "%.2f", (a-b)*1000 }')
row "load of 1 MB of Hebrew letters, its set guessed (ms beyond ASCII)" "$beyond" \
    "$(awk -v b="$ascii" 'BEGIN{ printf "%.2f", b*1000 }') (ASCII, ms)" "-" "<= 5" "$(meets "$beyond" "<=" 5)"
figure=$(bufferFigure peakPerByte100MB)
row "buffer: 100 MB load, peak memory / file size" "$figure" "-" "-" "<= 1.3" "$(meets "$figure" "<=" 1.3)"
figure=$(bufferFigure peakPerByteLf100MB)
row "buffer: 100 MB LF load, peak memory / file size" "$figure" "$(bufferFigure peakPerByte100MB) (CR LF)" \
    "$(ratio "$figure" "$(bufferFigure peakPerByte100MB)")" "<= 1.15" "$(meets "$figure" "<=" 1.15)"
figure=$(bufferFigure replaceAllRoundsResidentPerByte)
row "buffer: 5 x (Replace All, undo, a letter typed), 100 MB: resident / text size" "$figure" \
    "$(bufferFigure replaceAllRoundsHeldPerByte) (the blocks)" "-" "<= 1.3" "$(meets "$figure" "<=" 1.3)"
# The search alone, no window, on 1 GB of settings lines in the same run as glibc memmem and
# the peers (grep, sed) on the same bytes: "search FIGURE SECONDS BYTES/S".
searchSeconds() { local value; value=$(sed -n "s/^search $1 \([^ ]*\) .*/\1/p" "$WORK/core.txt"); echo "${value:-timeout}"; }
searchFigure() { local value; value=$(sed -n "s/^search $1 //p" "$WORK/core.txt"); echo "${value:-timeout}"; }
literal=$(searchSeconds countLiteral)
r=$(ratio "$literal" "$(searchSeconds memmem)")
row "search: count a literal in 1 GB, one block (s)" "$literal" "$(searchSeconds memmem) (memmem), $(searchSeconds grepF) (grep -c -F)" \
    "$r" "<= 0.15 s" "$(meets "$literal" "<=" 0.15)"
edited=$(searchSeconds countLiteralAfterEdits)
row "search: the same after 100 k random edits (s)" "$edited" "-" "$(ratio "$edited" "$literal")" "<= 0.3 s" "$(meets "$edited" "<=" 0.3)"
for kind in Caseless WholeWord; do
    figure=$(searchSeconds count$kind)
    r=$(ratio "$figure" "$literal")
    row "search: count a literal, $(echo $kind | sed 's/Caseless/ignoring case/; s/WholeWord/whole word/') (s)" "$figure" \
        "$literal (case-sensitive)" "$r" "<= 2x" "$(meets "$r" "<=" 2)"
done
for kind in RegexWithLiteral:grepPLiteral:1 RegexClass:grepPClass:0.3; do
    IFS=: read -r ours peer goal <<< "$kind"
    figure=$(searchSeconds count$ours)
    rate=$(searchFigure count$ours | awk '{printf "%.2f", $2/1e9}')
    row "search: count a regular expression $( [ $ours = RegexClass ] && echo 'without a literal, [A-Za-z]{30}' || echo 'with a literal'), 1 GB (s)" \
        "$figure ($rate GB/s)" "$(searchSeconds $peer) (grep -c -P)" "$(ratio "$figure" "$(searchSeconds $peer)")" ">= $goal GB/s" \
        "$(meets "$rate" ">=" $goal)"
done
# Typed into Find (its options as they start: case ignored), to the count shown, against the
# core's count of the same query in the same file read as the program reads it.
typed=$(awk -v ms="$(o crlf1000 countTyped)" 'BEGIN{ if (ms=="timeout") print "timeout"; else printf "%.3f", ms/1000 }')
r=$(ratio "$typed" "$(searchSeconds countFile)")
row "[A-Za-z]{30} typed into Find, 1 GB CR LF, to the count shown (s)" \
    "$typed (CPU $(o crlf1000 countTypedCpu | awk '{ if ($1=="timeout") print $1; else printf "%.3f", $1/1000 }'))" \
    "$(searchSeconds countFile) (the core's count of that file, $(bufferFigure countFileMatches) matches)" "$r" "<= 1.2x" \
    "$(meets "$r" "<=" 1.2)"
replace=$(searchSeconds replaceAll100MB)
r=$(ratio "$replace" "$(searchSeconds sed100MB)")
row "search: Replace All of $(bufferFigure replaceAllMatches100MB) matches in 100 MB (s)" "$replace" \
    "$(searchSeconds sed100MB) (sed), $(searchSeconds memcpyFresh100MB) (memcpy to fresh memory)" "$r" \
    "<= 0.2 s, <= 1/3 of sed" "$(meets "$replace" "<=" 0.2 "$r" "<=" 0.334)"
replace=$(searchSeconds replaceAllLarge)
row "search: Replace All of $(bufferFigure replaceAllMatchesLarge) matches in 1 GB (s)" "$replace" "-" "-" "<= 2 s" "$(meets "$replace" "<=" 2)"
undo=$(bufferFigure replaceAllUndoSecondsLarge | awk '{printf "%.3f", $1*1000}')
row "search: undo of that Replace All (ms)" "$undo" "-" "-" "<= 16 ms" "$(meets "$undo" "<=" 16)"
added=$(bufferFigure replaceAllAddedPerByteLarge)
row "search: memory that Replace All adds / text size" "$added" "-" "-" "<= 1.2" "$(meets "$added" "<=" 1.2)"
# Every core against one, in the same run: the parallel jobs' rows beside their one-thread rows.
cores=$(bufferFigure cores)
coreRate() { local value; value=$(grep "^row $1 " "$WORK/core.txt" | awk '{print $3}'); echo "${value:-}"; }
# loadSeconds ROW [BYTES, default 1 GB]: the row's rate as the seconds its load took.
loadSeconds() { awk -v r="$(coreRate "$1")" -v bytes="${2:-1e9}" 'BEGIN{ if (r=="") print "timeout"; else printf "%.3f", bytes/r }'; }
par=$(loadSeconds bufferLoad/1000000000/min_time:0.300/real_time)
one=$(loadSeconds bufferLoadOneThread/1000000000/min_time:0.300/real_time)
r=$(ratio "$par" "$one")
row "parallel, $cores cores: 1 GB CR LF read into a buffer, after one untimed load (s)" "$par" "$one (one thread)" "$r" "<= 1.5/$cores" \
    "$(meets "$r" "<=" "$(awk -v n="$cores" 'BEGIN{printf "%.3f", 1.5/n}')")"
# What no load can beat in this run: fresh memory written, cold (the host had taken it back) and
# warm (taken again at once), every core against one thread.
for kind in Cold Warm; do
    par=$(bufferFigure freshMemory1GB${kind}EveryCoreSeconds)
    one=$(bufferFigure freshMemory1GB${kind}OneThreadSeconds)
    row "floor, $cores cores: 1 GB of fresh huge-page memory written, $(echo $kind | tr 'A-Z' 'a-z') (s)" "$par" \
        "$one (one thread)" "$(ratio "$par" "$one")" "-" "-"
done
par=$(loadSeconds bufferLoadUtf16/100000000/min_time:0.300/real_time 1e8)
one=$(loadSeconds bufferLoadUtf16OneThread/100000000/min_time:0.300/real_time 1e8)
row "parallel, $cores cores: 100 MB UTF-16LE decoded into a buffer (s)" "$par" "$one (one thread)" "$(ratio "$par" "$one")" "-" "-"
for kind in Literal Caseless WholeWord RegexWithLiteral RegexClass; do
    par=$(searchSeconds count$kind)
    one=$(searchSeconds count${kind}OneThread)
    r=$(ratio "$par" "$one")
    case $kind in
    RegexClass) goal="<= 1.3/$cores, < grep -c -P"
        met=$(meets "$r" "<=" "$(awk -v n="$cores" 'BEGIN{printf "%.3f", 1.3/n}')" "$par" "<" "$(searchSeconds grepPClass)") ;;
    Literal) goal="<= 0.06 s on 8 cores"; met=$(meets "$par" "<=" 0.06) ;;
    WholeWord) goal="<= 1.3x the literal"; met=$(meets "$(ratio "$par" "$(searchSeconds countLiteral)")" "<=" 1.3) ;;
    *) goal="-"; met="-" ;;
    esac
    row "parallel, $cores cores: count $kind in 1 GB (s)" "$par" "$one (one thread)" "$r" "$goal" "$met"
done
for size in 100MB Large; do
    par=$(searchSeconds replaceAll$size)
    one=$(searchSeconds replaceAll${size}OneThread)
    if [ $size = 100MB ]; then
        goal="<= 0.1 s, <= 1/5 of sed"; met=$(meets "$par" "<=" 0.1 "$(ratio "$par" "$(searchSeconds sed100MB)")" "<=" 0.2)
    else
        goal="<= 0.8 s"; met=$(meets "$par" "<=" 0.8)
    fi
    row "parallel, $cores cores: Replace All of $(bufferFigure replaceAllMatches$size) matches in $size (s)" "$par" \
        "$one (one thread)" "$(ratio "$par" "$one")" "$goal" "$met"
done
r=$(ratio "$(o crlf100 save)" "$COPY")
row "save 100 MB, durable on disk (s)" "$(o crlf100 save)" "$COPY (cp + sync)" "$r" "<= 1.5" "$(meets "$r" "<=" 1.5)"
row "print 10 MB CR LF into a PDF file, A4, every page (s)" "$PRINT (CPU $PRINT_CPU)" "$ENSCRIPT (enscript | ps2pdf)" \
    "$(ratio "$PRINT" "$ENSCRIPT")" "-" "-"
row "print 10 MB into a PDF file: peak memory / text size" "$PRINT_MEMORY" "-" "-" "<= 1.3" "$(meets "$PRINT_MEMORY" "<=" 1.3)"
row "wake-ups in 10 s, window inactive" "$WAKE_INACTIVE" "-" "-" "= 0" "$(meets "$WAKE_INACTIVE" "=" 0)"
row "wake-ups in 10 s, pane focused, from 11 s after the last input" "$WAKE_FOCUSED" "-" "-" "= 0" \
    "$(meets "$WAKE_FOCUSED" "=" 0)"
for peer in "${AVAILABLE[@]}"; do
    row "peer $peer: start / 100 MB to idle / peak per MB / 10 MB line to idle" \
        "${START[$peer]} / ${PEER_IDLE[$peer]} / $(awk -v k="${PEER_HWM[$peer]}" 'BEGIN{ if (k=="timeout") print "-"; else printf "%.2f", k*1024/100000000 }') / ${PEER_LINE[$peer]}" \
        "-" "-" "-" "-"
done

echo
echo "Quillstone benchmarks: medians of $RUNS runs; $(nproc) cores, $(bufferFigure cores) of them ours, load average at the end $(load_average)."
echo "Quillstone's loads are timed by quillstone_loadbench (the real main window, the dialog answered at once,"
echo "keys posted to the pane and timed to the end of the paint they cause; answering is the first such key"
echo "after the load); the peers open the file from their command line and are timed from exec to idle"
echo "(quillstone_runwatch). Memory is the peak the load adds (VmHWM over the one before it, for the peers over"
echo "their empty start) per byte of the file. The peers do not load the 1 GB file: at 10x their 100 MB times"
echo "it would take them minutes a run."
[ ${#SKIPPED[@]} -eq 0 ] || echo "Left out, could not be installed: ${SKIPPED[*]}."
echo
{
    printf 'figure\tours\treference\tratio\tgoal\tmet\n'
    cat "$TABLE"
} | awk -F'\t' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END { for (r = 1; r <= NR; ++r) { line = ""; for (i = 1; i <= 6; ++i) line = line sprintf("%-" width[i] "s  ", cell[r, i]); sub(/ +$/, "", line); print line } }'
