#!/usr/bin/env bash
# Builds both Debian packages from the build tree with one cpack run into a
# temporary folder, checks what each holds and depends on, unpacks them into a
# scratch root and runs the programs from there alone (the dialog under Xvfb,
# against the unpacked simulator, with its window icon), and runs lintian
# --pedantic -I: any tag fails (hardening missing, a section left unstripped,
# ...) unless it is listed below with its reason.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
for tool in cpack dpkg-deb desktop-file-validate lintian xvfb-run xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

# lintian tags taken, each with its reason: tag -> reason.
# hardening-no-fortify-functions: every program is built with
# -D_FORTIFY_SOURCE=2, but in qvlk-setup and qvlk-sim the compiler found no
# call whose buffer size it knows and cannot prove safe, so nothing calls a
# __*_chk function and lintian cannot tell them from unfortified ones. That
# the flag reached the build is checked below on qvlk, which has such calls.
# spelling-error-in-binary onthe: no text of ours; the compiler stores two
# short texts as immediates side by side in qvlk's code ("... --ook on",
# "the query of the "), which lintian reads as one. Taken for that word only.
declare -A accepted_tags=(
  [hardening-no-fortify-functions]="fortified, with no call that needs a checked variant"
  ["spelling-error-in-binary onthe"]="two texts side by side in the code, not a word"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

desktop-file-validate "$source/packaging/qvlk-setup.desktop" || fail "the desktop entry is not valid"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; exit 1; }
tools_deb=$(ls "$work"/qvlk-tools_*.deb)
setup_deb=$(ls "$work"/qvlk-setup_*.deb)
[[ -f $tools_deb && -f $setup_deb ]] || { ls "$work"; echo "cpack did not make both packages"; exit 1; }

contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./|/|' | sort; }
expect_files() { # PACKAGE FILE... : exactly these files, nothing else
  local deb=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(contents "$deb")
  [[ "$want" == "$got" ]] || fail "$(basename "$deb") holds:"$'\n'"$got"$'\n'"instead of:"$'\n'"$want"
}
expect_files "$tools_deb" \
  /usr/bin/qvlk /usr/bin/qvlk-sim \
  /usr/share/man/man1/qvlk.1.gz /usr/share/man/man1/qvlk-sim.1.gz \
  /usr/share/bash-completion/completions/qvlk \
  /usr/share/doc/qvlk-tools/copyright /usr/share/doc/qvlk-tools/changelog.gz
expect_files "$setup_deb" \
  /usr/bin/qvlk-setup \
  /usr/share/applications/qvlk-setup.desktop \
  /usr/share/icons/hicolor/scalable/apps/qvlk-setup.svg \
  /usr/share/icons/hicolor/48x48/apps/qvlk-setup.png \
  /usr/share/man/man1/qvlk-setup.1.gz \
  /usr/share/doc/qvlk-setup/copyright /usr/share/doc/qvlk-setup/changelog.gz

# Depends: the linked libraries (dpkg-shlibdeps), plus what is only loaded at
# run time; the command line pulls in no Qt.
tools_depends=$(dpkg-deb -f "$tools_deb" Depends)
setup_depends=$(dpkg-deb -f "$setup_deb" Depends)
echo "qvlk-tools Depends: $tools_depends"
echo "qvlk-setup Depends: $setup_depends"
version=$(dpkg-deb -f "$setup_deb" Version)
for want in "libc6 (" "libstdc++6 (" "libudev1 ("; do
  [[ "$tools_depends" == *"$want"* ]] || fail "qvlk-tools does not depend on ${want% (}"
done
[[ "$tools_depends" != *qt* ]] || fail "qvlk-tools depends on Qt"
for want in "qvlk-tools (= $version)" "fonts-arphic-uming | fonts-noto-cjk | fonts-wqy-zenhei" \
            "libqt6widgets6 (" "libqt6gui6 (" "libc6 ("; do
  [[ "$setup_depends" == *"$want"* ]] || fail "qvlk-setup does not depend on $want"
done
[[ "$setup_depends" != *qt6-qpa-plugins* ]] || fail "qvlk-setup still depends on qt6-qpa-plugins"

# The maintainer is one, and a real address (not the old placeholder).
for deb in "$tools_deb" "$setup_deb"; do
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ ]] || fail "$(basename "$deb"): Maintainer '$maintainer'"
  zcat -f <(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/doc/*/changelog.gz') |
    grep -qF -- "-- $maintainer  " || fail "$(basename "$deb"): the changelog is not signed by $maintainer"
done

# ---------------------------------------------------------------- unpacked
root=$work/root
mkdir "$root"
dpkg-deb -x "$tools_deb" "$root"
dpkg-deb -x "$setup_deb" "$root"
desktop-file-validate "$root/usr/share/applications/qvlk-setup.desktop" || fail "the installed desktop entry"
# Nothing from the build tree is on the way: a clean environment, the
# scratch root's programs first.
in_root() { env -i HOME="$work" PATH="$root/usr/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 "$@"; }

# The manual page carries the lists' values, filled in from their tables.
page=$(zcat "$root/usr/share/man/man1/qvlk.1.gz")
# A placeholder is one word between two @; an address such as line@db.example is none.
[[ $page == *"315, 433, 868 or 915."* && ! $page =~ @[a-z-]+@ ]] || fail "the installed qvlk(1) lacks the lists' values"
help=$(in_root qvlk --help) || fail "the installed qvlk --help failed"
[[ "$help" == "usage: qvlk COMMAND"* ]] || fail "the installed qvlk --help says: $help"
in_root qvlk-sim --help | grep -- "--unplug-after" >/dev/null || fail "the installed qvlk-sim --help"
in_root "$source/tests/cli/completion_test.sh" "$root/usr/bin/qvlk" \
  "$root/usr/share/bash-completion/completions/qvlk" || fail "the installed completion"

# The dialog from the scratch root, against the unpacked simulator: its main
# window comes up and carries the program's icon.
cat >"$work/session" <<'EOF'
set -u
root=$1 work=$2
"$root/usr/bin/qvlk-sim" >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do [[ -s "$work/sim.out" ]] && break; sleep 0.05; done
QVLK_COM1=$(head -n 1 "$work/sim.out") "$root/usr/bin/qvlk-setup" 2>"$work/setup.err" &
setup=$!
trap 'kill $setup $sim 2>/dev/null; wait 2>/dev/null' EXIT
win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$setup" | head -n 1)
[[ -n "$win" ]] || { echo "the installed qvlk-setup showed no window"; cat "$work/setup.err"; exit 1; }
xprop -id "$win" _NET_WM_ICON | head -n 2
xprop -id "$win" _NET_WM_NAME
EOF
mkdir -m 700 "$work/runtime"
session=$(in_root XDG_RUNTIME_DIR="$work/runtime" xvfb-run -a -s "-screen 0 1024x768x24" \
  bash "$work/session" "$root" "$work" 2>&1) || fail "the installed dialog under Xvfb: $session"
echo "$session"
[[ "$session" == *"Icon (48 x 48)"* ]] || fail "the main window carries no 48x48 icon"
[[ -s "$work/setup.err" ]] && fail "the installed qvlk-setup printed: $(cat "$work/setup.err")"

# ---------------------------------------------------------------- lintian
# The hardening reached the programs: fortified calls, RELRO with immediate
# binding, no compiler notes (lintian tells of the others). grep reads to the
# end here and above (no -q): under pipefail, a grep that leaves early makes
# the writer die of SIGPIPE and the check fail at random.
objdump -T "$root/usr/bin/qvlk" | grep '__[a-z]*_chk' >/dev/null || fail "qvlk calls no fortified function"
for program in qvlk qvlk-sim qvlk-setup; do
  headers=$(readelf -d -l -S -W "$root/usr/bin/$program")
  [[ $headers == *GNU_RELRO* && $headers =~ FLAGS.*BIND_NOW ]] || fail "$program has no RELRO with BIND_NOW"
  [[ $headers != *" .comment "* ]] || fail "$program keeps its .comment section"
done
lintian --pedantic -I --tag-display-limit 0 "$tools_deb" "$setup_deb" >"$work/lintian.out" 2>&1
echo "lintian --pedantic -I:"
sed 's/^/  /' "$work/lintian.out"
while read -r severity package tag detail; do
  case $severity in
    E:) fail "lintian error: $package $tag" ;;
    W: | I: | P: | X:)
      [[ -n "${accepted_tags[$tag]:-}${accepted_tags[$tag ${detail%% *}]:-}" ]] ||
        fail "lintian tag without a reason: $severity $package $tag $detail" ;;
  esac
done <"$work/lintian.out"
exit $status
