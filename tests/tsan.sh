#!/bin/sh
# The core, its tests and the fuzz targets with ThreadSanitizer, in a build folder of their own:
# every job over the text runs on several threads there. Any report stops the test at once and
# fails it; tsan.supp names the few reports about uninstrumented libraries that are not races.
#   tests/tsan.sh [BUILD_FOLDER, default build-tsan] [CMAKE_OPTION...]
set -eu

tests_dir=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-$tests_dir/../build-tsan}
[ $# -eq 0 ] || shift

TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$tests_dir/tsan.supp"
export TSAN_OPTIONS

# A kernel that spreads mappings over more random bits than this ThreadSanitizer knows puts some
# where its shadow should be, and every program stops with "unexpected memory mapping"; the
# tests then run with the address space laid out as it would be without randomisation.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main() { return 0; }\n' >"$probe/probe.cpp"
"${CXX:-c++}" -fsanitize=thread "$probe/probe.cpp" -o "$probe/probe"
launcher=
if ! "$probe/probe" 2>"$probe/report"; then
    grep -q 'unexpected memory mapping' "$probe/report" || { cat "$probe/report" >&2; exit 1; }
    echo "ThreadSanitizer does not fit this kernel's address space layout: the tests run under setarch -R"
    launcher="setarch $(uname -m) -R"
fi
$launcher sh "$tests_dir/coreonly.sh" "$build_dir" -DQUILLSTONE_TSAN=ON "$@"
