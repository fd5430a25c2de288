#!/usr/bin/env bash
# The window under a window manager: caption, outer size, centred, icon text, the hover caption
# turning red under the real pointer, typing, and the close box ending the program with 0.
source "$(dirname "$0")/lib.sh"
start_display wm
start_program
win=$(wait_window "Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)")
settle 1

# The frame is known only once the window manager has put it around the window.
for _ in $(seq 30); do
    read -r x y w h < <(window_geometry "$win")
    read -r left right top bottom < <(frame_extents "$win") || true
    [ -n "${left:-}" ] && [ $((w + left + right)) -eq 723 ] && break
    sleep 0.1
done
echo "client $x $y $w $h, frame $left $right $top $bottom"
check "outer width" $((w + left + right)) 723
check "outer height" $((h + top + bottom)) 509
check "outer left" $((x - left)) $(((1280 - 723) / 2))
check "outer top" $((y - top)) $(((1024 - 509) / 2))
check "taskbar text" "$(xprop -id "$win" _NET_WM_ICON_NAME | sed -n 's/.*= "\(.*\)"/\1/p')" "Tevu zelm's Quillstone"
check "client area is black" "$(count_colour $((x + 720 - left - right)) $((y + 20)) 1 1 0 0 0)" 1

# "open effects.fxp": 520,256 169 x 49 in the client area.
bx=$((x + 520)); by=$((y + 256))
xdotool mousemove $((x + 300)) $((y + 480)); settle
check "caption black at rest" "$(count_colour $bx $by 169 49 255 0 0)" 0
xdotool mousemove $((bx + 84)) $((by + 24)); settle
red=$(count_colour $bx $by 169 49 255 0 0)
[ "$red" -gt 50 ] || fail "caption not red under the pointer ($red red pixels)"
echo "ok: caption red under the pointer ($red pixels)"
xdotool mousemove $((x + 300)) $((y + 480)); settle
check "caption black again" "$(count_colour $bx $by 169 49 255 0 0)" 0

# The caret is in the text pane: typed text shows in red in it.
before=$(count_colour "$x" "$y" 470 60 255 0 0)
xdotool type --delay 20 "Quillstone types"
settle
after=$(count_colour "$x" "$y" 470 60 255 0 0)
[ "$after" -gt "$before" ] || fail "typing drew nothing in the text pane"
echo "ok: typing shows in the text pane"

# The close box asks nothing, even with unsaved text.
wmctrl -i -c "$win"
wait_exit "$PROGRAM_PID"
check "exit code after the close box" "$EXIT_CODE" 0
