#!/usr/bin/env bash
# Quillstone as a user gets it. `cmake --install` of this build into a fresh prefix that root
# owns, started there by a user who cannot write to it. Then, as root, the Debian package
# installed with dpkg into a private root (this machine's dpkg database stays as it was) with
# its dependencies checked against this machine's packages, offered for text files, started
# from its menu entry with a file the way a launcher does, and removed again without a trace.
source "$(dirname "$0")/lib.sh"

TITLE="Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)"
ID=${QUILLSTONE_APP_ID:?the id the program has on the desktop}
ICONS=$(cd "$(dirname "$0")/../../src/app/icons" && pwd)

build=$(dirname "$QUILLSTONE")
until [ -f "$build/CMakeCache.txt" ]; do
    [ "$build" != / ] || fail "no build folder above $QUILLSTONE"
    build=$(dirname "$build")
done

# desktop_key FILE KEY: the key's value in the [Desktop Entry] group.
desktop_key() {
    awk -v key="$2" '/^\[/ { group = ($0 == "[Desktop Entry]") }
        group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# check_menu_icon SHARE: the entry's icon name finds the application icon MAINICON in the
# hicolor theme below SHARE, as a 32 x 32 picture and as the scalable drawing.
check_menu_icon() {
    local icon
    icon=$(desktop_key "$1/applications/$ID.desktop" Icon)
    cmp -s "$1/icons/hicolor/32x32/apps/$icon.png" "$ICONS/mainicon.png" ||
        fail "hicolor 32x32 has no MAINICON named '$icon'"
    check "size of the 32x32 icon" "$(identify -format '%wx%h' "$1/icons/hicolor/32x32/apps/$icon.png")" 32x32
    cmp -s "$1/icons/hicolor/scalable/apps/$icon.svg" "$ICONS/mainicon.svg" ||
        fail "hicolor scalable has no MAINICON drawing named '$icon'"
    echo "ok: icon '$icon' in hicolor 32x32 and scalable"
}

# window_pid: the process that owns the program's window.
window_pid() {
    xprop -id "$(wait_window "$TITLE")" _NET_WM_PID | sed -n 's/.* = //p'
}

start_display

# --- cmake --install into a prefix of root's, started by another user -------------------------
# In a folder the other user may read: $WORK may sit in a folder only its owner can enter.
shared=$(shared_folder)
FOLDERS+=("$shared")
prefix="$shared/prefix"
home="$shared/home"
# cmake --install makes directories as mkdir does, within the installer's umask: the usual one
# here. The package's modes do not depend on it.
(umask 022 && cmake --install "$build" --prefix "$prefix") >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install"; }
check_menu_icon "$prefix/share"

run_as=()
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$home"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    check "owner of the prefix" "$(stat -c %U "$prefix/bin/quillstone")" root
fi
(cd "$home" && exec "${run_as[@]}" env HOME="$home" "$prefix/bin/quillstone") \
    >"$WORK/prefix.log" 2>&1 &
PIDS+=($!)
pid=$(window_pid)
check "process of the window" "$pid" "$!"
check "program file" "$(readlink "/proc/$pid/exe")" "$prefix/bin/quillstone"
[ ${#run_as[@]} -eq 0 ] || check "user running it" "$(stat -c %U "/proc/$pid")" nobody
kill -TERM "$pid"
wait_exit "$pid"
check "exit code of the installed program" "$EXIT_CODE" 0

# --- the Debian package ------------------------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
    echo "skip: installing the Debian package needs root"
    exit 0
fi
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$WORK/deb" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log" >&2; fail "cpack"; }
deb=$(echo "$WORK"/deb/quillstone_*.deb)
[ -f "$deb" ] || fail "cpack made no quillstone_*.deb"

# The private root's dpkg knows the packages that the program depends on as this machine has
# them: dpkg refuses the package if one is missing here, as apt would have to fetch it.
root="$WORK/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/available"
mapfile -t needs < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/[|(].*//; s/[[:space:]]//g')
for need in "${needs[@]}"; do
    dpkg-query -s "$need" >>"$admin/status" 2>/dev/null ||
        fail "the package depends on $need, which this machine does not have"
    echo >>"$admin/status"
    touch "$admin/info/$(dpkg-query -W -f='${binary:Package}' "$need").list"
done
dpkg --root="$root" -i "$deb" >"$WORK/dpkg.log" 2>&1 ||
    { cat "$WORK/dpkg.log" >&2; fail "dpkg -i"; }
check "package state" "$(dpkg-query --admindir="$admin" -W -f='${Status}' quillstone)" "install ok installed"
dpkg --root="$root" -V quillstone || fail "installed files differ from the package"
echo "ok: dpkg installed $(basename "$deb") with its dependencies met"

share="$root/usr/share"
entry="$share/applications/$ID.desktop"
check_menu_icon "$share"

# A file manager offers the program for text, a .fxp file among it: the entry's types as
# Debian's trigger indexes them on install (here in a copy, so that the private root stays as
# dpkg left it), with the program on the PATH for the entry's TryExec.
printf 'one\ntwo\n' > "$WORK/opened.fxp"
check "type of a .fxp file" "$(gio info -a standard::content-type "$WORK/opened.fxp" |
    sed -n 's/.*standard::content-type: //p')" text/plain
mkdir -p "$WORK/menu"
cp -r "$share/applications" "$WORK/menu/"
update-desktop-database "$WORK/menu/applications"
PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$WORK/menu:/usr/share" gio mime text/plain >"$WORK/mime.log" 2>&1 ||
    { cat "$WORK/mime.log" >&2; fail "gio mime text/plain"; }
grep -qxF "$(printf '\t%s.desktop' "$ID")" "$WORK/mime.log" ||
    fail "not offered for text/plain: $(cat "$WORK/mime.log")"
echo "ok: offered for text/plain"

# A launcher runs the entry's command through PATH, with the file it was given.
PATH="$root/usr/bin:$PATH" gio launch "$entry" "$WORK/opened.fxp" >"$WORK/launch.log" 2>&1 ||
    { cat "$WORK/launch.log" >&2; fail "gio launch"; }
pid=$(window_pid)
PIDS+=($pid)
win=$(wait_window "$TITLE")
check "program file from the menu entry" "$(readlink "/proc/$pid/exe")" "$root/usr/bin/quillstone"
check "file given by the menu entry" "$(tr '\0' ' ' <"/proc/$pid/cmdline")" "quillstone $WORK/opened.fxp "
# The taskbar finds the entry, and with it the icon, through the window's class.
check "window class" "$(xprop -id "$win" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')" \
    "$(desktop_key "$entry" StartupWMClass)"
check "menu name" "$(desktop_key "$entry" Name)" \
    "$(xprop -id "$win" _NET_WM_ICON_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')"
kill -TERM "$pid"
n=0
while [ -e "/proc/$pid" ]; do
    sleep 0.1; n=$((n + 1)); [ $n -lt 100 ] || fail "the program from the menu entry did not end"
done

dpkg --root="$root" --purge quillstone >"$WORK/purge.log" 2>&1 ||
    { cat "$WORK/purge.log" >&2; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
check "files left after purge" "$left" ""
