#!/usr/bin/env bash
# Builds the zip for Windows with the dialog in <build>/windows-dialog: Qt for
# Windows from Debian's own source (scripts/windows-qt, cached outside the
# tree), then qvlk-setup.exe and qvlk.exe against it, then cpack -G ZIP.
# The zip test and the dialog's tests under Wine take the zip from here.
# Exit 77 (skipped) without mingw-w64.
set -euo pipefail
source_dir=$1 build_dir=$2
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "SKIPPED: mingw-w64 is not installed" >&2; exit 77; }
start=$SECONDS
qt=$("$source_dir/scripts/windows-qt")
echo "Qt for Windows: $qt ($((SECONDS - start)) s)"

cross=$build_dir/windows-dialog
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$source_dir" -B "$cross" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  "${launcher[@]}" -DQVLK_WITH_UI=ON -DQVLK_WITH_TESTS=OFF -DQVLK_WARNINGS_AS_ERRORS=ON \
  -DQVLK_LISTS_PROGRAM="$build_dir/qvlk-lists" >/dev/null
cmake --build "$cross" -j 6 --target qvlk-setup qvlk qvlk_manual_text
version=$(sed -n 's/^project(qvlk_setup VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
zip=$cross/qvlk-$version-windows-x64.zip
rm -f "$zip"
(cd "$cross" && cpack -G ZIP >/dev/null)
[[ -f $zip ]] || { echo "cpack made no $zip" >&2; exit 1; }
echo "the zip for Windows: $zip ($(stat -c %s "$zip") bytes), all in $((SECONDS - start)) s"
