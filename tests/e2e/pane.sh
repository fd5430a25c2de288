#!/usr/bin/env bash
# The text pane under real keys and the pointer: typed text shows and is saved; a drag over
# the first row selects it, drawn in the highlight colour, and makes it the primary selection;
# a copy reaches another X client, with the program's own bytes offered beside the text, and
# that client's text pastes back with its line break made CR LF; characters outside Unicode's
# basic plane type as they are; the context menu's Select All selects it all, the primary
# selection too; a word dragged within the pane moves, one undo step, and with Ctrl is copied.
source "$(dirname "$0")/lib.sh"
# The emoji are typed, kept and read back as UTF-8 whatever locale the run was given: the
# program's character set, xdotool's reading of its argument and xclip's output follow it.
export LC_ALL=C.UTF-8
start_display wm
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1
read -r x y w h < <(window_geometry "$win")

xdotool type --delay 20 "hello world"
settle
red=$(count_colour "$x" "$y" 470 40 255 0 0)
[ "$red" -gt 30 ] || fail "typing drew nothing in the text pane ($red red pixels)"
echo "ok: typing shows in the text pane"

# The pane is black where nothing is selected; the drag paints the row's selection.
black_before=$(count_colour "$x" "$y" 470 20 0 0 0)
xdotool mousemove $((x + 1)) $((y + 10)) mousedown 1
xdotool mousemove $((x + 100)) $((y + 10)); sleep 0.1
xdotool mousemove $((x + 480)) $((y + 10)) mouseup 1
settle
black_after=$(count_colour "$x" "$y" 470 20 0 0 0)
[ "$black_after" -lt $((black_before - 300)) ] ||
    fail "the drag drew no selection (black pixels $black_before before, $black_after after)"
echo "ok: the drag selection is drawn"
check "primary selection after the drag" "$(xclip -o -selection primary)" "hello world"

xdotool key ctrl+c
settle
check "text another client reads" "$(xclip -o -selection clipboard)" "hello world"
xclip -o -selection clipboard -t TARGETS | grep -qx 'application/x-quillstone-bytes;charset=UTF-8' ||
    fail "the program's own bytes are not offered: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
echo "ok: the copy reaches another X client"

printf 'from\nxclip' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
PIDS+=($!)
settle
xdotool key ctrl+End ctrl+v
settle
# The emoji gets a key of its own first: xdotool would otherwise map it to a spare key for each
# press and map it back at once, and the program can read the keyboard map after it was put back,
# which drops the press (seen now and then under load).
spare=$(xmodmap -pke | awk 'NF == 3 { spare = $2 } END { print spare }')
xmodmap -e "keycode $spare = U1F600"
settle
xdotool type --delay 20 '😀x😀'
settle
save_button
answer_dialog "Save the effects.fxp" "$WORK/saved.fxp"
settle
check "saved bytes" "$(od -An -tx1 "$WORK/saved.fxp" | tr -s ' \n' ' ')" \
    "$(printf 'hello worldfrom\r\nxclip😀x😀' | od -An -tx1 | tr -s ' \n' ' ')"
echo "ok: another client's text pastes back, and typed emoji are saved"

# The context menu: Select All, taken by its accelerator letter wherever it stands in the
# menu, then a copy.
xdotool mousemove $((x + 100)) $((y + 100)) click 3
settle
xdotool key a
settle
check "primary selection after Select All" "$(xclip -o -selection primary)" "$(printf 'hello worldfrom\nxclip😀x😀')"
xdotool key ctrl+c
settle
check "text after Select All in the context menu" "$(xclip -o -selection clipboard)" "$(printf 'hello worldfrom\nxclip😀x😀')"

# pane_text: the whole text as another client reads it, the caret put back at the end.
pane_text() {
    xdotool key ctrl+a ctrl+c
    settle 0.3
    xclip -o -selection clipboard
}
# drag_word MODIFIER: double-clicks "hello" and drags it past the end of the second row.
drag_word() {
    xdotool mousemove $((x + 12)) $((y + 10)) click --repeat 2 --delay 80 1
    settle
    [ -n "$1" ] && xdotool keydown "$1"
    xdotool mousemove $((x + 14)) $((y + 10)) mousedown 1
    for step in 30 60 120 240 400 440; do xdotool mousemove $((x + step)) $((y + 24)); sleep 0.1; done
    xdotool mouseup 1
    [ -n "$1" ] && xdotool keyup "$1"
    settle
}
drag_word ""
check "text after a word is dragged" "$(pane_text)" "$(printf ' worldfrom\nxclip😀x😀hello')"
xdotool key ctrl+End ctrl+z
settle
check "text after the move's undo" "$(pane_text)" "$(printf 'hello worldfrom\nxclip😀x😀')"
drag_word ctrl
check "text after a word is dragged with Ctrl" "$(pane_text)" "$(printf 'hello worldfrom\nxclip😀x😀hello')"
echo "ok: a word dragged moves, and with Ctrl is copied"

kill -TERM "$PROGRAM_PID"
wait_exit "$PROGRAM_PID"
check "exit code" "$EXIT_CODE" 0
