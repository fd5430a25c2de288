#!/bin/sh
# The core, its tests and the fuzz targets with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of their own. Any sanitizer report stops the test at once and fails it.
#   tests/sanitize.sh [BUILD_FOLDER, default build-asan] [CMAKE_OPTION...]
set -eu

build_dir=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-asan}
[ $# -eq 0 ] || shift

ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS UBSAN_OPTIONS
exec sh "$(dirname "$0")/coreonly.sh" "$build_dir" -DQUILLSTONE_SANITIZE=ON "$@"
