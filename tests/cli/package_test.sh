#!/usr/bin/env bash
# Builds the Debian package from the build tree into a temporary folder and
# checks what it holds: the three programs, the desktop entry (valid), the
# icons and the manual page, and dependencies taken from the linked libraries.
set -euo pipefail
build=$1
source=$2
for tool in cpack dpkg-deb desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source/packaging/qvlk-setup.desktop"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
cat "$work/contents"

status=0
for path in /usr/bin/qvlk /usr/bin/qvlk-setup /usr/bin/qvlk-sim \
            /usr/share/applications/qvlk-setup.desktop \
            /usr/share/icons/hicolor/scalable/apps/qvlk-setup.svg \
            /usr/share/icons/hicolor/48x48/apps/qvlk-setup.png \
            /usr/share/man/man1/qvlk.1; do
  grep -qx "$path" "$work/contents" || { echo "missing from the package: $path"; status=1; }
done

# The installed desktop entry is the one that was validated.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/qvlk-setup.desktop"
file "$work/root/usr/bin/qvlk" | grep -q ELF || { echo "bin/qvlk is no program"; status=1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins; do
  [[ "$depends" == *"$lib"* ]] || { echo "Depends lacks $lib"; status=1; }
done
exit $status
