#!/usr/bin/env bash
# The Debian package as the desktop's and Debian's own checkers see it: the menu entry, the
# AppStream metadata with the tree they are installed in, lintian, and one version everywhere.
# Every checker's warning fails it, as an error does.
# usage: validate.sh BUILD_FOLDER PROJECT_VERSION APP_ID
set -euo pipefail

build=${1:?the build folder}
version=${2:?the project version}
id=${3:?the id the program has on the desktop}
packaging=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
shared=
trap 'rm -rf "$work" ${shared:+"$shared"}' EXIT

source "$packaging/../tests/checks.sh"

# Built under the strictest umask: what the package gives its users may not depend on it.
(umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb="$work/out/quillstone_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$work/out" && echo *.deb)"
echo "ok: package $(basename "$deb")"

check "package version" "$(dpkg-deb -f "$deb" Version)" "$version"
check "section" "$(dpkg-deb -f "$deb" Section)" editors
# The project names its release in three places; a version bump has to reach all of them.
check "newest changelog entry" "$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)" "$version"
check "newest AppStream release" \
    "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$packaging/$id.metainfo.xml")" "$version"

# Shared-library dependencies come from the binary itself; without them apt would install a
# program that cannot start.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-liberation qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
echo "ok: Depends = $depends"
# On a Wayland desktop Qt needs its plugin to talk to the compositor; Qt's words are in the
# user's language only with its translations.
for recommended in qt6-wayland qt6-translations-l10n; do
    grep -qE "(^|, )$recommended( |,|$)" <<<"$(dpkg-deb -f "$deb" Recommends)" ||
        fail "Recommends lacks $recommended: $(dpkg-deb -f "$deb" Recommends)"
done
echo "ok: Recommends $(dpkg-deb -f "$deb" Recommends)"

dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
# The desktop finds the entry, the icon and the metainfo by one name.
check "AppStream component id" "$(xmllint --xpath 'string(/component/id)' "$share/metainfo/$id.metainfo.xml")" "$id"
check "AppStream launchable" \
    "$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$share/metainfo/$id.metainfo.xml")" \
    "$id.desktop"
check "menu entry's icon" "$(sed -n 's/^Icon=//p' "$share/applications/$id.desktop")" "$id"

# desktop-file-validate exits with 0 after warnings and hints; all it may print is nothing.
entry_report=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1) ||
    fail "desktop-file-validate: $entry_report"
[ -z "$entry_report" ] || fail "desktop-file-validate: $entry_report"
echo "ok: desktop-file-validate, nothing to report"

# appstreamcli fails on warnings by itself; its pedantic hints it only prints.
metainfo_report=$(appstreamcli validate-tree --no-net --pedantic --explain "$work/root" 2>&1) ||
    fail "appstreamcli validate-tree: $metainfo_report"
grep -qE '^[[:space:]]*[EWIP]: ' <<<"$metainfo_report" && fail "appstreamcli validate-tree: $metainfo_report"
echo "ok: appstreamcli validate-tree --pedantic, nothing to report"

# Lintian unpacks what it checks, so it need not run as root. As nobody it works in a folder of
# its own on a copy of the package: the checkout, the build and $TMPDIR may sit in folders only
# their owner can enter.
lintian_as=()
if [ "$(id -u)" -eq 0 ]; then
    shared=$(shared_folder)
    cp "$deb" "$shared/"
    deb="$shared/$(basename "$deb")"
    chmod 644 "$deb"
    mkdir "$shared/home"
    chown nobody "$shared/home"
    lintian_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$shared/home")
fi
(cd "$(dirname "$deb")" && exec "${lintian_as[@]}" lintian --display-info --fail-on error,warning "$deb") ||
    fail "lintian reports errors or warnings"
echo "ok: lintian, no errors or warnings"
