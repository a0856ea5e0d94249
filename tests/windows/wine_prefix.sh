# Sourced by the scripts that run Windows programs under Wine: a private
# prefix with COM1 (and COM12, the same line by its long name) mapped onto the
# symbolic link $com1, and a Wine server kept running for the tests.
#   wine_prefix_with_com1 <folder>
# sets WINEPREFIX and the arrays wine and server (the commands to use), and
# exits 77 (skipped), saying why, when Wine cannot be set up here.

skip() { echo "SKIPPED: $*" >&2; exit 77; }

wine_prefix_with_com1() {
  local wine_dir=$1
  export WINEPREFIX=$wine_dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  mkdir -p "$wine_dir"
  export HOME=${HOME:-$wine_dir}

  # Wine runs without CAP_SYS_ADMIN (root has it): with it, the exclusive mode
  # by which a Linux program holds a terminal would not keep Wine out.
  wine=(wine)
  local effective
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

  local started
  started=$("${wine[@]}" cmd /c echo started 2>&1 || true)
  [[ $started == *started* ]] || skip "Wine cannot start a Windows program here: $started"

  # COM1 is a link that the driver points at each test's pseudo-terminal; COM12,
  # a port that is opened only by its name with the prefix \\.\, is the same line.
  com1=$wine_dir/com1
  local port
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
}
