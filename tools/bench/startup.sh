#!/usr/bin/env bash
# Start-up to the first shown window and peak memory of qvlk-setup and of the
# bare dialog, measured alternately on the current X display (no window
# manager), with the simulator serving port 1. Prints a table and the ratios
# of the medians.
# usage: startup.sh BUILD_DIR [runs]
set -euo pipefail
build=$1 runs=${2:-5}
watch=$build/tools/bench/qvlk-map-watch
pathfile=$(mktemp)
"$build/qvlk-sim" >"$pathfile" & sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$pathfile"' EXIT
for _ in $(seq 50); do [[ -s $pathfile ]] && break; sleep 0.1; done
export QVLK_COM1=$(head -1 "$pathfile")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
tool_ms=() tool_kb=() bare_ms=() bare_kb=()
for _ in $(seq "$runs"); do
  # 1 s after the window is shown it has painted and settled.
  read -r a b < <("$watch" 1000 "$build/qvlk-setup" | sed 's/[a-z_]*=//g')
  tool_ms+=("$a") tool_kb+=("$b")
  read -r a b < <("$watch" 1000 "$build/tools/bench/qvlk-bare-dialog" | sed 's/[a-z_]*=//g')
  bare_ms+=("$a") bare_kb+=("$b")
done
tm=$(printf '%s\n' "${tool_ms[@]}" | median) tk=$(printf '%s\n' "${tool_kb[@]}" | median)
bm=$(printf '%s\n' "${bare_ms[@]}" | median) bk=$(printf '%s\n' "${bare_kb[@]}" | median)
echo "| Program | Start-up to first shown window, ms | Peak memory (VmHWM), MiB |"
echo "|---|---:|---:|"
awk -v tm="$tm" -v tk="$tk" -v bm="$bm" -v bk="$bk" 'BEGIN {
  printf "| qvlk-setup | %.1f | %.1f |\n", tm, tk / 1024
  printf "| bare dialog, same heading and font | %.1f | %.1f |\n", bm, bk / 1024
  printf "| ratio (target <= 1.2) | %.2f | %.2f |\n", tm / bm, tk / bk
}'
echo
echo "Medians of $runs alternating runs; each run: ms $(IFS=/; echo "tool ${tool_ms[*]}, dialog ${bare_ms[*]}")."
