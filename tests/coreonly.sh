#!/bin/sh
# Builds the core, its tests and the fuzz targets alone in a build folder of their own, with
# the CMake options given, and runs their tests there (the fuzz targets replay their corpus).
#   tests/coreonly.sh BUILD_FOLDER [CMAKE_OPTION...]
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:?the build folder}
shift

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSTONE_CORE_ONLY=ON "$@"
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure --timeout 600
