#!/usr/bin/env bash
# Texts in their own character sets under a UTF-8 locale: a Windows-1252 file opened by the
# dialog takes "ü€" typed as its own two bytes, not as UTF-8; a UTF-16LE file with its mark gets
# a typed letter as a unit of its own and its line breaks stay 0D 00 0A 00; a UTF-16LE file
# without its mark is found from its bytes and saved unchanged; --encoding names the set of a
# file that has no mark.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
unset LANGUAGE LANG LC_MESSAGES
start_display wm
printf 'Name=Gr\xfcner Schein \x96 \x84Stra\xdfe\x93 5 \x80\r\nDie Gr\xf6\xdfe der \xc4pfel \xfcbertrifft alle Erwartungen.\r\n' \
    > "$WORK/western.fxp"
printf '\xff\xfea\x00\r\x00\n\x00b\x00' > "$WORK/unicode.fxp"
printf '[Effect]\r\nName=Gr\xc3\xbcner Schein \xe2\x82\xac\r\nSize=5\r\n' | iconv -f UTF-8 -t UTF-16LE > "$WORK/unmarked16.fxp"

start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

# The two characters get keys of their own before they are typed (see pane.sh).
mapfile -t spare < <(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -n 2)
xmodmap -e "keycode ${spare[0]} = udiaeresis" -e "keycode ${spare[1]} = EuroSign"
settle

open_button
answer_dialog "Open effects.fxp" "$WORK/western.fxp"
settle 1
xdotool key ctrl+End
xdotool type --delay 20 'ü€'
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/western-saved.fxp"
settle
check "Windows-1252 bytes saved" "$(od -An -tx1 "$WORK/western-saved.fxp" | tr -s ' \n' ' ')" \
    "$( (cat "$WORK/western.fxp"; printf '\xfc\x80') | od -An -tx1 | tr -s ' \n' ' ')"
echo "ok: typed into a Windows-1252 text, saved in Windows-1252"

open_button
answer_dialog "Open effects.fxp" "$WORK/unicode.fxp"
settle 1
xdotool key ctrl+End
xdotool type --delay 20 'c'
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/unicode-saved.fxp"
settle
check "UTF-16LE bytes saved" "$(od -An -tx1 "$WORK/unicode-saved.fxp" | tr -s ' \n' ' ')" \
    "$(printf '\xff\xfea\x00\r\x00\n\x00b\x00c\x00' | od -An -tx1 | tr -s ' \n' ' ')"
echo "ok: typed into a UTF-16LE text, saved in UTF-16LE with its mark"

open_button
answer_dialog "Open effects.fxp" "$WORK/unmarked16.fxp"
settle 1
save_button
answer_dialog "Save the effects.fxp" "$WORK/unmarked16-saved.fxp"
settle
check "UTF-16LE without a mark saved unchanged" "$(od -An -tx1 "$WORK/unmarked16-saved.fxp" | tr -s ' \n' ' ')" \
    "$(od -An -tx1 "$WORK/unmarked16.fxp" | tr -s ' \n' ' ')"
echo "ok: a UTF-16LE text without its mark found and saved unchanged"

kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0

# --encoding reads a file without a mark in the set it names.
printf 'a\x00b\x00' > "$WORK/unmarked.fxp"
start_program "$QUILLSTONE" --encoding=utf-16le unmarked.fxp
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")
xdotool key ctrl+End
xdotool type --delay 20 'c'
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/unmarked-saved.fxp"
settle
check "--encoding=utf-16le bytes saved" "$(od -An -tx1 "$WORK/unmarked-saved.fxp" | tr -s ' \n' ' ')" \
    "$(printf 'a\x00b\x00c\x00' | od -An -tx1 | tr -s ' \n' ' ')"
echo "ok: --encoding names the set a file is read in"
kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
