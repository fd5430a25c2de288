#!/usr/bin/env bash
# Printing through the system's print dialog: Ctrl+P in the pane opens Qt's own dialog, which
# offers "Print to File (PDF)" where no printer is set up; a path typed as its output file and
# Print write the text there, read back with pdftotext in the Windows-1252 text's own letters,
# each page headed with the file's name and its number.
source "$(dirname "$0")/lib.sh"
start_display wm
for line in $(seq -w 1 150); do printf 'line %s Gr\xf6\xdfe na\xefve \x80uro\r\n' "$line"; done > "$WORK/western.fxp"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
open_and_wait_shown "$WORK/western.fxp"
xdotool mousemove $((x + 100)) $((y + 100)) click 1
settle

xdotool key ctrl+p
wait_window "Print" >/dev/null
settle
# Alt+F: the dialog's "Output file" field.
xdotool key alt+f
xdotool key ctrl+a
xdotool type --delay 10 "$WORK/printed.pdf"
xdotool key Return
wait_gone "Print"
n=0
until [ -s "$WORK/printed.pdf" ]; do
    sleep 0.2; n=$((n + 1)); [ $n -lt 100 ] || fail "no PDF file was written"
done
settle

# Pages apart: a form feed begins each after the first.
pdftotext -layout -enc UTF-8 "$WORK/printed.pdf" - | tr '\f' '\n' > "$WORK/printed.txt"
pages=$(pdfinfo "$WORK/printed.pdf" | sed -n 's/^Pages:[[:space:]]*//p')
[ "$pages" -ge 2 ] || fail "150 lines on $pages page(s)"
for page in $(seq 1 "$pages"); do
    grep -qE "^ *western\.fxp +page $page of $pages *$" "$WORK/printed.txt" || fail "no header for page $page of $pages"
done
for line in 001 075 150; do
    grep -qF "line $line Größe naïve €uro" "$WORK/printed.txt" || fail "line $line is not printed as it reads"
done
printed=$(grep -c '^ *line [0-9]* Größe naïve €uro *$' "$WORK/printed.txt" || true)
check "lines of Windows-1252 printed, on $pages pages" "$printed" 150
wmctrl -i -c "$win"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
