#!/usr/bin/env bash
# What make builds for each goal: make run the program alone, make package what the package
# holds, make test everything; and cpack, which runs the install rules, builds nothing itself.
# The goals are read with make -n, which prints their commands without running them.
# usage: maketargets.sh SOURCE_FOLDER
set -euo pipefail

source_folder=${1:?the source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/checks.sh"
build="$work/build"

# builds GOAL: the cmake --build commands make GOAL runs, one a line.
builds() {
    make --no-print-directory -n -C "$source_folder" "$1" BUILD="$build" JOBS=2 |
        grep -E '^cmake --build ' || true
}

check "make run builds" "$(builds run)" "cmake --build $build -j2 --target quillstone"
grep -qx "$build/src/app/quillstone" <(make --no-print-directory -n -C "$source_folder" run BUILD="$build") ||
    fail "make run does not start the program"
check "make package builds" "$(builds package)" "cmake --build $build -j2 --target quillstone_package_files"
check "make test builds" "$(builds test)" "cmake --build $build -j2"

# cpack and an install build the install's prerequisites first; here none but what the
# package target built. In a build folder that is configured only, so that a dry run of that
# step would list every file it compiled, or stop at the first that Qt's tools have not made.
cmake -S "$source_folder" -B "$build" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure"; }
make --no-print-directory -n -C "$build" preinstall >"$work/preinstall.log" 2>&1 ||
    { cat "$work/preinstall.log" >&2; fail "an install would build more than nothing"; }
check "files compiled before an install" "$(grep -cE '\.cpp' "$work/preinstall.log" || true)" 0
# The package target as the build system records it: the program and the compressed documents.
check "what the package target builds" \
    "$(sed -n 's|^CMakeFiles/quillstone_package_files.dir/all: \(.*\)/all$|\1|p' "$build/CMakeFiles/Makefile2" | sort | tr '\n' ' ')" \
    "CMakeFiles/quillstone_compressed_docs.dir src/app/CMakeFiles/quillstone.dir "
