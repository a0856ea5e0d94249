#!/usr/bin/env bash
# Cross-builds the Windows test programs and runs them under Wine: first the
# core's serial, exchange, model and platform tests on their own, then,
# through the native driver, the tests against COM1, which Wine maps onto a
# symbolic link that the driver points at a pseudo-terminal with the simulator
# behind it, and the tests on a terminal that Wine makes the console.
# Exit 77 (skipped), saying why, only when Wine is missing or cannot start.
set -euo pipefail
source_dir=$1 build_dir=$2 driver=$3
skip() { echo "SKIPPED: $*" >&2; exit 77; }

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
wine_dir=$build_dir/wine
export WINEPREFIX=$wine_dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$wine_dir"
export HOME=${HOME:-$wine_dir}
exec </dev/null

# Wine runs without CAP_SYS_ADMIN (root has it): with it, the exclusive mode
# by which a Linux program holds a terminal would not keep Wine out.
wine=(wine)
effective=$(awk '/^CapEff:/ {print $2}' /proc/self/status)
if (( (16#${effective:-0} >> 21) & 1 )); then
  setpriv --bounding-set -sys_admin true 2>/dev/null \
    || skip "cannot drop CAP_SYS_ADMIN for Wine (setpriv from util-linux)"
  wine=(setpriv --bounding-set -sys_admin wine)
fi
server=("${wine[@]:0:${#wine[@]}-1}" wineserver)

# Any server left from an earlier run may hold other capabilities.
"${server[@]}" -k 2>/dev/null || true
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "Creating the Wine prefix $WINEPREFIX (first run only)"
  timeout 600 "${wine[@]}" wineboot -i >"$wine_dir/wineboot.log" 2>&1 \
    || skip "wineboot could not create the Wine prefix: $(tail -n 5 "$wine_dir/wineboot.log")"
  "${server[@]}" -w
fi
[[ -f $WINEPREFIX/system.reg ]] || skip "Wine did not create its registry in $WINEPREFIX"

started=$("${wine[@]}" cmd /c echo started 2>&1 || true)
[[ $started == *started* ]] || skip "Wine cannot start a Windows program here: $started"

# COM1 is a link that the driver points at each test's pseudo-terminal; COM12,
# a port that is opened only by its name with the prefix \\.\, is the same line.
com1=$wine_dir/com1
for port in COM1 COM12; do
  "${wine[@]}" reg add 'HKLM\Software\Wine\Ports' /v $port /t REG_SZ /d "$com1" /f >/dev/null \
    || skip "Wine could not set the port mapping in its registry"
done
# The server reads the port mapping when it starts.
"${server[@]}" -k 2>/dev/null || true
"${server[@]}" -w
# Kept running between the tests; what it prints (an object dump each time a
# pseudo-terminal it holds hangs up) goes to its log.
"${server[@]}" -p60 >"$wine_dir/wineserver.log" 2>&1
trap '"${server[@]}" -k 2>/dev/null || true' EXIT

echo "== The core's tests under Wine"
"${wine[@]}" "$tests_exe"

echo "== Against COM1"
QVLK_WINE="${wine[*]}" QVLK_COM1_LINK=$com1 QVLK_WINDOWS_TESTS=$tests_exe \
  QVLK_FREQUENCY_TABLE=$table_exe QVLK_PLATFORM_CHILD=$child_exe QVLK_CLI_EXE=$cli_exe "$driver"
