#!/usr/bin/env bash
# Builds the Qt-free core (conversions, serial device with its Windows backend,
# link, frames, parameter model) for Windows with mingw-w64, warnings as errors,
# and links a small program against it. Exit 77 (skipped) without the compiler.
set -euo pipefail
source_dir=$1 build_dir=$2
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "mingw-w64 not installed"; exit 77; }
cmake -S "$source_dir" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DQVLK_WITH_UI=OFF -DQVLK_WITH_TESTS=OFF -DQVLK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" -j 4 --target qvlk_core_probe
test -f "$build_dir/qvlk_core_probe.exe"
