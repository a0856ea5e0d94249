#!/usr/bin/env bash
# cmake --install puts the programs, manual pages, completion and desktop
# files down under a scratch root (DESTDIR), and the uninstall target with the
# same DESTDIR takes away exactly what the install manifest lists (there, not
# from the system's /usr/local): a file of another program in
# the same folders stays, a second uninstall finds nothing to do and is no
# failure, and a file the user may not remove fails the run, naming it.
# The build tree's own install_manifest.txt is put back afterwards.
# Usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$1
manifest=$build/install_manifest.txt
work=$(mktemp -d)
chmod 755 "$work"
saved=false
if [[ -e $manifest ]]; then
  mv "$manifest" "$work/manifest.saved" && saved=true
fi
cleanup() {
  chmod -R u+w "$work" 2>/dev/null
  rm -f "$manifest"
  $saved && mv "$work/manifest.saved" "$manifest"
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; exit 1; }
for f in bin/qvlk bin/qvlk-sim share/man/man1/qvlk.1.gz share/man/man1/qvlk-sim.1.gz \
  share/bash-completion/completions/qvlk; do
  [[ -f $root/usr/local/$f ]] || fail "cmake --install did not install /usr/local/$f"
done
"$root/usr/local/bin/qvlk" --version | grep '^qvlk ' >/dev/null || fail "the installed qvlk does not run"
listed=$(wc -l <"$manifest")
((listed >= 5)) || fail "install_manifest.txt lists $listed files"

# Another program's file beside ours.
echo keep >"$root/usr/local/bin/other-tool"
DESTDIR=$root cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || {
  cat "$work/uninstall.log"; fail "the uninstall target failed"; }
left=$(find "$root" -type f -o -type l | sort)
[[ $left == "$root/usr/local/bin/other-tool" ]] ||
  fail "after uninstall these are left (only other-tool should be):"$'\n'"$left"

DESTDIR=$root cmake --build "$build" --target uninstall >"$work/again.log" 2>&1 || {
  cat "$work/again.log"; fail "a second uninstall failed"; }
grep -q "Not there: $root/usr/local/bin/qvlk\$" "$work/again.log" ||
  fail "a second uninstall does not say qvlk is not there: $(cat "$work/again.log")"

# A file the user may not remove: the run fails and names it. As root, the
# uninstall runs as nobody.
mkdir -p "$work/locked" && echo x >"$work/locked/file" && chmod 555 "$work/locked"
echo "$work/locked/file" >"$work/locked.manifest"
chmod 644 "$work/locked.manifest"
as_user=()
[[ $(id -u) -eq 0 ]] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if "${as_user[@]}" cmake -DQVLK_MANIFEST="$work/locked.manifest" -P "$(dirname "$0")/../../cmake/uninstall.cmake" \
  >"$work/locked.log" 2>&1; then
  fail "an uninstall that could not remove a file succeeded"
fi
grep -q "could not remove" "$work/locked.log" && grep -q "$work/locked/file" "$work/locked.log" ||
  fail "the failed uninstall does not name the file: $(cat "$work/locked.log")"
[[ -f $work/locked/file ]] || fail "the locked file is gone"
exit $status
