#!/usr/bin/env bash
# Cross-builds the Windows test programs and runs them under Wine: first the
# core's serial, exchange, model and platform tests on their own, then,
# through the native driver, the tests against COM1, which Wine maps onto a
# symbolic link that the driver points at a pseudo-terminal with the simulator
# behind it, and the tests on a terminal that Wine makes the console.
# Exit 77 (skipped), saying why, only when Wine is missing or cannot start.
set -euo pipefail
source_dir=$1 build_dir=$2 driver=$3
source "$source_dir/tests/windows/wine_prefix.sh"
command -v wine >/dev/null || skip "Wine is not installed (scripts/deps installs it)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "mingw-w64 is not installed"

cross=$build_dir/windows-tests
cmake -S "$source_dir" -B "$cross" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DQVLK_WITH_UI=OFF -DQVLK_WITH_TESTS=OFF -DQVLK_WINDOWS_TESTS=ON \
  -DQVLK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$cross" -j 4 --target qvlk_windows_tests qvlk_frequency_table qvlk_platform_child qvlk >/dev/null
tests_exe=$cross/tests/windows/qvlk_windows_tests.exe
table_exe=$cross/tests/windows/qvlk_frequency_table.exe
child_exe=$cross/tests/windows/qvlk_platform_child.exe
cli_exe=$cross/qvlk.exe

# A private prefix, kept for later runs; no dialog, no display, no noise.
unset DISPLAY WAYLAND_DISPLAY
exec </dev/null
wine_prefix_with_com1 "$build_dir/wine"

echo "== The core's tests under Wine"
"${wine[@]}" "$tests_exe"

echo "== Against COM1"
QVLK_WINE="${wine[*]}" QVLK_COM1_LINK=$com1 QVLK_WINDOWS_TESTS=$tests_exe \
  QVLK_FREQUENCY_TABLE=$table_exe QVLK_PLATFORM_CHILD=$child_exe QVLK_CLI_EXE=$cli_exe "$driver"
