#!/bin/sh
# Builds the core, its tests and the fuzz targets with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, then runs their tests there (the
# fuzz targets replay their corpus). Any sanitizer report stops the test at once and fails it.
#   tests/sanitize.sh [build folder, default build-asan]
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-asan}

cmake -S "$source_dir" -B "$build_dir" -DQUILLSTONE_CORE_ONLY=ON -DQUILLSTONE_SANITIZE=ON
cmake --build "$build_dir" -j2

ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS UBSAN_OPTIONS
ctest --test-dir "$build_dir" --output-on-failure --timeout 600
