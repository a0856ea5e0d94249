#!/usr/bin/env bash
# Looks into the zip for Windows that dialog_build.sh made: exactly the files
# a Windows user needs (the two programs, Qt's DLLs and plugins, the runtime
# DLLs, the font, the manual, the README with CRLF line ends, the licences),
# GUI and console programs as they should be, and every DLL that a program or
# DLL of the zip imports either in the zip or one of Windows' own. Exit 77
# (skipped) without mingw-w64.
set -euo pipefail
source_dir=$1 build_dir=$2
command -v x86_64-w64-mingw32-objdump >/dev/null || { echo "SKIPPED: mingw-w64 is not installed" >&2; exit 77; }
version=$(sed -n 's/^project(qvlk_setup VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=qvlk-$version-windows-x64
zip=$build_dir/windows-dialog/$name.zip
fail() { echo "$*" >&2; exit 1; }
[[ -f $zip ]] || fail "no $zip: windows_dialog_build makes it"
echo "$zip: $(stat -c %s "$zip") bytes"


# The files, apart from the third-party notices that Qt's source brings.
everything=$(unzip -Z1 "$zip")
listed=$(grep -v '/$' <<<"$everything" | grep -v "^$name/licenses/qt/3rdparty/" | sed "s|^$name/||" | sort)
expected=$(sort <<'LIST'
README.txt
qvlk.exe
qvlk.txt
qvlk-setup.exe
Qt6Core.dll
Qt6Gui.dll
Qt6Widgets.dll
platforms/qwindows.dll
styles/qwindowsvistastyle.dll
libstdc++-6.dll
libgcc_s_seh-1.dll
libwinpthread-1.dll
fonts/uming.ttc
licenses/README.txt
licenses/qt/LGPL-3.0-only.txt
licenses/qt/GPL-3.0-only.txt
licenses/qt/debian-copyright.txt
licenses/font/ARPHICPL-english.txt
licenses/font/ARPHICPL-zh_CN.utf-8.txt
licenses/font/copyright.txt
licenses/runtime/gcc-runtime-copyright.txt
licenses/runtime/mingw-w64-copyright.txt
LIST
)
[[ $listed == "$expected" ]] || fail "the zip holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"
# The notices of the libraries built into Qt's DLLs.
for third in zlib libpng freetype harfbuzz-ng pcre2; do
  grep -q "^$name/licenses/qt/3rdparty/$third/qt_attribution.json$" <<<"$everything" \
    || fail "no notice of $third in licenses/qt/3rdparty"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
top=$unpacked/$name

[[ $(file "$top/qvlk-setup.exe") == *'PE32+ executable (GUI) x86-64'* ]] \
  || fail "qvlk-setup.exe is no 64-bit Windows GUI program: $(file "$top/qvlk-setup.exe")"
[[ $(file "$top/qvlk.exe") == *'PE32+ executable (console) x86-64'* ]] \
  || fail "qvlk.exe is no 64-bit Windows console program: $(file "$top/qvlk.exe")"
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort; }
dlls=$(imports "$top/qvlk.exe" | tr '\n' ' ')
# setupapi.dll: what Device Manager knows of each port, for 'qvlk ports'.
[[ $dlls == "advapi32.dll kernel32.dll msvcrt.dll setupapi.dll shell32.dll " ]] || fail "qvlk.exe needs more than the system's DLLs: $dlls"

# Windows' own DLLs (and the API sets that stand for them).
system_dlls=(advapi32.dll comdlg32.dll d3d9.dll d3d11.dll d3d12.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll
  user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll authz.dll mpr.dll
  shcore.dll)
system_dlls=" ${system_dlls[*]} "
in_zip=" $(find "$top" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | tr '\n' ' ') "
while IFS= read -r program; do
  for dll in $(imports "$program"); do
    [[ $system_dlls == *" $dll "* || $in_zip == *" $dll "* || $dll == api-ms-win-* ]] \
      || fail "${program#"$top"/} imports $dll, which is neither in the zip nor part of Windows"
  done
done < <(find "$top" -iname '*.exe' -o -iname '*.dll')

# The manual as text, not roff source and no overstriking left by the formatter.
manual=$top/qvlk.txt
grep -q $'^NAME\r$' "$manual" || fail "qvlk.txt has no NAME section"
grep -q 'qvlk - configure QV-LK serial radio modules' "$manual" || fail "qvlk.txt is not the manual page of qvlk"
! grep -q $'\b' "$manual" || fail "qvlk.txt still holds backspaces"
! grep -q '^\.TH' "$manual" || fail "qvlk.txt is roff source"
grep -q -- '--power DBM' "$manual" && ! grep -q '@[A-Za-z_-]*@' "$manual" || fail "qvlk.txt lacks the lists' values"

# Written for Windows and read in Notepad: CRLF line ends, none bare LF; no
# /dev/ path or advice that only Linux takes (as tests/support/windows_words.h
# has it), no hyphen other than ASCII's.
linux_only='/dev/|~/|\$HOME|\b(udev|dialout|inotify|O_APPEND|flock|sudo|usermod|SIGHUP|SIGTERM|QVLK_COM1|ttyUSB|ttyS[0-9*]|pseudo-terminal)\b'
for text in "$manual" "$top/README.txt"; do
  name=${text##*/}
  lines=$(wc -l <"$text")
  crlf=$(grep -c $'\r$' "$text" || true)
  ((lines > 0 && crlf == lines)) || fail "$name has $lines lines, $crlf of them with CRLF"
  found=$(grep -noE "$linux_only" "$text" || true)
  [[ -z $found ]] || fail "$name speaks of Linux:"$'\n'"$found"
  found=$(LC_ALL=C grep -naP '\xE2\x80[\x90-\x95]|\xE2\x88\x92' "$text" || true)
  [[ -z $found ]] || fail "$name holds hyphens other than ASCII's:"$'\n'"$found"
done
for word in COM3 "Device Manager" PowerShell cmd.exe "EXIT STATUS"; do
  grep -q "$word" "$manual" || fail "qvlk.txt does not speak of $word"
done
readme=$top/README.txt
for word in qvlk-setup.exe qvlk.exe COM1 "Device Manager"; do
  grep -q "$word" "$readme" || fail "README.txt does not speak of $word"
done
# Qt's licence comes with the exact Debian source version it was built from.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
grep -q "qt6-base $qt_version" "$top/licenses/README.txt" \
  || fail "licenses/README.txt does not name the source package qt6-base $qt_version"
echo "the zip for Windows: $zip"
