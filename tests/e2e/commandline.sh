#!/usr/bin/env bash
# The command line: --help and --version answer on standard output without a display, a wrong
# option is refused on standard error with exit code 2; a FILE given by a name that is not
# UTF-8 opens at start (its text saved again through the dialog comes back byte for byte), and
# a missing FILE shows the error box while the program goes on.
source "$(dirname "$0")/lib.sh"
VERSION=${QUILLSTONE_VERSION:?the project version}

# answer ARGUMENT...: runs the program without a display; OUT, ERR and CODE.
answer() {
    CODE=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$QUILLSTONE" "$@" >"$WORK/out" 2>"$WORK/err" || CODE=$?
    OUT=$(cat "$WORK/out"); ERR=$(cat "$WORK/err")
}
LANGUAGE=en answer --help
check "--help exit code" "$CODE" 0
check "--help first line" "$(head -n1 <<<"$OUT")" "Usage: quillstone [OPTION]... [FILE]"
for line in '--encoding=NAME +read every file in the character set NAME' '--maximized +start with the window maximized' '--minimized +start minimized' \
    '--version +output version information and exit'; do
    grep -qE -- "^ +$line" <<<"$OUT" || fail "--help lacks '$line': $OUT"
done
check "--help on standard error" "$ERR" ""
# In the user's language, the options as they are typed.
LANGUAGE=de LC_ALL=C.UTF-8 answer --help
check "German --help" "$CODE|$(head -n1 <<<"$OUT")|$ERR" "0|Aufruf: quillstone [OPTION]... [DATEI]|"
grep -qE -- '^ +--maximized +mit maximiertem Fenster starten$' <<<"$OUT" || fail "German --help: $OUT"
LANGUAGE=fr LC_ALL=C.UTF-8 answer --help
check "French --help" "$CODE|$(head -n1 <<<"$OUT")|$ERR" "0|Utilisation : quillstone [OPTION]... [FICHIER]|"
grep -qE -- '^ +--maximized +démarrer avec la fenêtre agrandie$' <<<"$OUT" || fail "French --help: $OUT"
answer --version
check "--version" "$CODE $(head -n1 <<<"$OUT")" "0 quillstone (Quillstone) $VERSION"
answer --x
check "unknown option" "$CODE|$OUT|$ERR" "2||quillstone: unrecognized option '--x'
Try 'quillstone --help' for more information."
answer --encoding=klingon a.fxp
check "unknown character set" "$CODE|$OUT|$ERR" "2||quillstone: unknown or unsupported character set 'klingon'
Try 'quillstone --help' for more information."
answer a.fxp b.fxp
check "two files" "$CODE|$ERR" "2|quillstone: extra operand 'b.fxp'
Try 'quillstone --help' for more information."

start_display wm
name=$'bad\xff.fxp'
printf 'one\ntwo\r\nend \xfe' > "$WORK/$name"
printf 'one\r\ntwo\r\nend \xfe' > "$WORK/expected"
start_program "$QUILLSTONE" "$name"
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
if xdotool search --onlyvisible --name "^Tevu zelm" >/dev/null 2>&1; then fail "the start showed a box"; fi
read -r x y w h < <(window_geometry "$win")
save_button
answer_dialog "Save the effects.fxp" "$WORK/copy.fxp"
settle
cmp "$WORK/copy.fxp" "$WORK/expected" || fail "saved bytes differ: $(od -c "$WORK/copy.fxp" | head -3)"
echo "ok: the file named on the command line was opened"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0

start_program "$QUILLSTONE" missing.fxp
wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)" >/dev/null
wait_window "Tevu zelm's Quillstone" >/dev/null
settle
xdotool key Return
wait_gone "Tevu zelm's Quillstone"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended after the error box"
echo "ok: a missing file shows the error box and the program goes on"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
