#!/usr/bin/env bash
# Start-up and peak memory of qvlk-setup next to the bare dialog, on the
# current X display (no window manager), with the simulator serving port 1.
# Both moments are taken from outside by qvlk-map-watch: the map of the window
# and its first painted frame. After one warm-up run of each, the two programs
# run in pairs, the first of a pair alternating, so that a drift of the
# machine's load touches both sides of a ratio alike. Prints a Markdown table
# of medians and of the pair-by-pair ratios with their spread.
# usage: startup.sh BUILD_DIR [pairs]
set -euo pipefail
build=$1 pairs=${2:-21}
watch=$build/tools/bench/qvlk-map-watch
tool=$build/qvlk-setup bare=$build/tools/bench/qvlk-bare-dialog
pathfile=$(mktemp) samples=$(mktemp)
"$build/qvlk-sim" >"$pathfile" & sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$pathfile" "$samples"' EXIT
for _ in $(seq 50); do [[ -s $pathfile ]] && break; sleep 0.1; done
export QVLK_COM1=$(head -1 "$pathfile")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# One run: "mapped painted peak_kb". 1 s after the first frame the program has
# settled, its deferred work included.
run() { "$watch" 1000 "$1" | sed 's/[a-z_]*=//g'; }

run "$tool" >/dev/null
run "$bare" >/dev/null
for i in $(seq "$pairs"); do
  if ((i % 2)); then
    t=$(run "$tool") b=$(run "$bare")
  else
    b=$(run "$bare") t=$(run "$tool")
  fi
  echo "$t $b" >>"$samples"
done

python3 - "$samples" "$pairs" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
pairs = int(sys.argv[2])

def median(xs):
    return statistics.median(xs)

def quartiles(xs):
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]

print("| Moment | qvlk-setup | bare dialog | ratio, median of pairs | ratio quartiles | ratio range |")
print("|---|---:|---:|---:|---:|---:|")
for name, col, unit, scale in (("window mapped", 0, "ms", 1), ("first frame painted", 1, "ms", 1),
                                ("peak memory (VmHWM)", 2, "MiB", 1024)):
    tool = [r[col] for r in rows]
    bare = [r[col + 3] for r in rows]
    ratios = [t / b for t, b in zip(tool, bare)]
    lo, hi = quartiles(ratios)
    print(f"| {name} | {median(tool) / scale:.1f} {unit} | {median(bare) / scale:.1f} {unit} | "
          f"{median(ratios):.2f} | {lo:.2f} to {hi:.2f} | {min(ratios):.2f} to {max(ratios):.2f} |")
print()
print(f"{pairs} pairs after one warm-up run of each program, the first of a pair alternating; each ratio is "
      "qvlk-setup over the bare dialog of the same pair, the table gives their median, quartiles and range. "
      "Mapped is the X server's map of the window; painted is its first damage, when the server holds the "
      "program's first frame (both timed from the fork, under Xvfb without a window manager, the pointer "
      "parked in a corner). Peak memory is VmHWM 1 s after that frame, the windows built after it included. "
      "Targets: painted ratio at most 1.25, memory ratio at most 1.2.")
print()
print("Painted ratios pair by pair: " + ", ".join(f"{t[1] / t[4]:.2f}" for t in rows) + ".")
PY
