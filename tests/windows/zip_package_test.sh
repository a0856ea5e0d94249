#!/usr/bin/env bash
# Cross-builds qvlk.exe, makes the zip for Windows with cpack -G ZIP and lists
# it: qvlk.exe (a Windows program that needs only the system's DLLs), the
# manual page as text and the README, nothing else. Exit 77 (skipped) without
# mingw-w64.
set -euo pipefail
source_dir=$1 build_dir=$2
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "SKIPPED: mingw-w64 is not installed" >&2; exit 77; }
cross=$build_dir/windows-zip
cmake -S "$source_dir" -B "$cross" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DQVLK_WITH_UI=OFF -DQVLK_WITH_TESTS=OFF -DQVLK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$cross" -j 4 --target qvlk qvlk_manual_text >/dev/null
version=$(sed -n 's/^project(qvlk_setup VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=qvlk-$version-windows-x64
rm -f "$cross/$name.zip"
(cd "$cross" && cpack -G ZIP >/dev/null)
zip=$cross/$name.zip
[[ -f $zip ]] || { echo "cpack made no $zip" >&2; exit 1; }

unzip -l "$zip"
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/README.txt" "$name/qvlk.exe" "$name/qvlk.txt" | sort)
if [[ $listed != "$expected" ]]; then
  echo "the zip holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected" >&2
  exit 1
fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
fail() { echo "$*" >&2; exit 1; }
file "$unpacked/$name/qvlk.exe" | grep -q 'PE32+ executable (console) x86-64' \
  || fail "qvlk.exe is no 64-bit Windows console program: $(file "$unpacked/$name/qvlk.exe")"
dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/$name/qvlk.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
# setupapi.dll: what Device Manager knows of each port, for 'qvlk ports'.
[[ $dlls == "advapi32.dll kernel32.dll msvcrt.dll setupapi.dll shell32.dll " ]] || fail "qvlk.exe needs more than the system's DLLs: $dlls"
# The text, not roff source and no overstriking left by the formatter.
manual=$unpacked/$name/qvlk.txt
grep -q '^NAME$' "$manual" || fail "qvlk.txt has no NAME section"
grep -q 'qvlk - configure QV-LK serial radio modules' "$manual" || fail "qvlk.txt is not the manual page of qvlk"
! grep -q $'\b' "$manual" || fail "qvlk.txt still holds backspaces"
! grep -q '^\.TH' "$manual" || fail "qvlk.txt is roff source"
grep -q 'qvlk.exe' "$unpacked/$name/README.txt" || fail "README.txt does not speak of qvlk.exe"
echo "the zip for Windows: $zip"
