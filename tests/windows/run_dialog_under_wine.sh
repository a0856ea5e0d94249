#!/usr/bin/env bash
# qvlk-setup.exe as a Windows user gets it: unpacked from the zip that
# dialog_build.sh made, run under Wine on a display of its own (Xvfb, with
# openbox for the title bars), with COM1 mapped onto a link that the driver
# (wine_dialog_test) points at a simulator's pseudo-terminal. The driver
# clicks and types with xdotool and looks at the screen; its screenshots stay
# in <build>/wine-dialog/shots. Exit 77 (skipped), saying why, only when Wine
# or the X tools are missing or cannot start.
set -euo pipefail
source_dir=$1 build_dir=$2 driver=$3
source "$source_dir/tests/windows/wine_prefix.sh"
for tool in wine Xvfb openbox xdotool xprop xwininfo import convert xclip unzip; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/deps installs it)"
done
version=$(sed -n 's/^project(qvlk_setup VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
zip=$build_dir/windows-dialog/qvlk-$version-windows-x64.zip
[[ -f $zip ]] || { echo "no $zip: windows_dialog_build makes it" >&2; exit 1; }

dir=$build_dir/wine-dialog
rm -rf "$dir/app" "$dir/shots" && mkdir -p "$dir/app" "$dir/shots"
unzip -q "$zip" -d "$dir/app"
exe=$dir/app/qvlk-$version-windows-x64/qvlk-setup.exe

# Wine takes the host's fonts through fontconfig; here it gets the Latin
# fonts alone, as a Windows without Chinese support has no Chinese font, so
# that the program must bring its own.
cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$dir/fontconfig-cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$dir/fonts.conf

unset DISPLAY WAYLAND_DISPLAY
exec </dev/null
wine_prefix_with_com1 "$dir"

# A display of its own: Xvfb picks a free number and writes it to fd 5.
rm -f "$dir/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap '"${server[@]}" -k 2>/dev/null || true; kill $wm $xvfb 2>/dev/null || true' EXIT
wm=
for _ in $(seq 100); do
  [[ -s $dir/display ]] && break
  sleep 0.1
done
[[ -s $dir/display ]] || skip "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log")"
export DISPLAY=:$(head -n 1 "$dir/display")
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

QVLK_WINE="${wine[*]}" QVLK_COM1_LINK=$com1 QVLK_DIALOG_EXE=$exe QVLK_SHOTS=$dir/shots "$driver"
