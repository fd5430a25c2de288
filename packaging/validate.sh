#!/usr/bin/env bash
# The Debian package as the desktop's and Debian's own checkers see it: the menu entry, the
# AppStream metadata with the tree they are installed in, lintian, and one version everywhere.
# usage: validate.sh BUILD_FOLDER PROJECT_VERSION
set -euo pipefail

build=${1:?the build folder}
version=${2:?the project version}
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
    "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$packaging/quillstone.metainfo.xml")" "$version"

# Shared-library dependencies come from the binary itself; without them apt would install a
# program that cannot start.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-liberation qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
echo "ok: Depends = $depends"
# On a Wayland desktop Qt needs its plugin to talk to the compositor.
grep -qE "(^|, )qt6-wayland( |,|$)" <<<"$(dpkg-deb -f "$deb" Recommends)" ||
    fail "Recommends lacks qt6-wayland: $(dpkg-deb -f "$deb" Recommends)"
echo "ok: Recommends qt6-wayland"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quillstone.desktop" ||
    fail "desktop-file-validate"
echo "ok: desktop-file-validate"

# The program names itself "quillstone" to the desktop, which fixes the desktop entry's name and
# so the component's id; AppStream would rather see a reverse domain name, which this project
# does not have.
appstreamcli validate-tree --no-net --explain --override=cid-desktopapp-is-not-rdns=info \
    "$work/root" || fail "appstreamcli validate-tree"
echo "ok: appstreamcli validate-tree"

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
